#include "XvfbDisplay.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace corvane::testing {

XvfbDisplay::XvfbDisplay()
{
    // -displayfd makes Xvfb choose a free display and write its number once it accepts clients.
    server_ = std::make_unique<ChildProcess>(ChildProcess::Options{
        .arguments = {"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
        .environment = {},
        .errorLog = folder_.path() / "xvfb.log"});
    const std::optional<std::string> number = server_->readLine(std::chrono::seconds(30));
    if (!number || number->empty()) {
        throw std::runtime_error("Xvfb did not start (is the xvfb package installed?)");
    }
    name_ = ":" + *number;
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
