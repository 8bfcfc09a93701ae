/*
 * Closes the held descriptor, after storing its successor or -1 in the field.
 */
#include "Platform/UniqueFd.h"

#include <unistd.h>

namespace corvane {

void UniqueFd::reset(int fd) noexcept
{
    const int old = std::exchange(fd_, fd);
    if (old >= 0) {
        ::close(old);
    }
}

bool UniqueFd::close() noexcept
{
    const int old = std::exchange(fd_, -1);
    // Owning nothing counts as success.
    return old < 0 || ::close(old) == 0;
}

}  // namespace corvane
