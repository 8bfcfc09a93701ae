#include "XvfbDisplay.h"

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace corvane::testing {

XvfbDisplay::XvfbDisplay()
{
    // -displayfd makes Xvfb choose a free display and print its number once it accepts clients.
    server_ = std::make_unique<ChildProcess>(std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "1", "-screen",
                                                 "0", "1280x1024x24", "-nolisten", "tcp"},
        folder_.path() / "xvfb.log");
    server_->waitUntil([this] { return server_->numberLine().has_value(); }, "Xvfb (from the xvfb package)");
    name_ = ":" + *server_->numberLine();
}

void XvfbDisplay::useForThisProcess() const
{
    setenv("DISPLAY", name_.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    if (geteuid() == 0) {
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    }
}

}  // namespace corvane::testing
