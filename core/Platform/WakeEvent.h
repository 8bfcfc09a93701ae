#pragma once

#include "Platform/UniqueFd.h"

namespace corvane {

// A descriptor that a poll waits on beside its sockets, so that another thread can wake it.
// Once signalled it stays readable. Any thread.
class WakeEvent {
public:
    // Throws std::system_error when the kernel gives no descriptor.
    WakeEvent();

    int fd() const noexcept { return fd_.get(); }
    void signal() const noexcept;

private:
    UniqueFd fd_;
};

}  // namespace corvane
