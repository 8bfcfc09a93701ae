#pragma once

#include "ChildProcess.h"
#include "TemporaryDirectory.h"

#include <memory>
#include <string>

namespace corvane::testing {

// A private X server (Xvfb) on a display number it picks itself, for the reader's web view, which
// does not render reliably on Qt's offscreen platform. Stopped with the object.
class XvfbDisplay {
public:
    // Throws std::runtime_error when Xvfb cannot be started.
    XvfbDisplay();

    // ":N", for DISPLAY.
    const std::string& name() const noexcept { return name_; }

    // Makes this process's Qt use the display: DISPLAY, the xcb platform, and (the web engine
    // refuses its sandbox as root) QTWEBENGINE_DISABLE_SANDBOX when run as root.
    void useForThisProcess() const;

private:
    TemporaryDirectory folder_;
    std::unique_ptr<ChildProcess> server_;
    std::string name_;
};

}  // namespace corvane::testing
