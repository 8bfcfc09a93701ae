#include "Platform/WakeEvent.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace corvane {

WakeEvent::WakeEvent()
    : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (!fd_) {
        throw std::system_error(errno, std::generic_category(), "eventfd");
    }
}

void WakeEvent::signal() const noexcept
{
    const std::uint64_t one = 1;
    // Can only fail when the counter is about to overflow, which leaves it readable anyway.
    [[maybe_unused]] const ssize_t written = ::write(fd_.get(), &one, sizeof one);
}

}  // namespace corvane
