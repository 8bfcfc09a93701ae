/*
 * Works through a short-lived descriptor on the file, closed before a failed advice is reported.
 */
#include "PageCache.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace corvane::testing {

void dropFromPageCache(const std::filesystem::path& file)
{
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT) {
            return;
        }
        throw std::system_error(errno, std::generic_category(), "open " + file.string());
    }
    ::fdatasync(descriptor);
    // Offset 0 with length 0 covers the whole file. The error comes back as the result, not in
    // errno, so it survives the close() below.
    const int result = ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
    ::close(descriptor);
    if (result != 0) {
        throw std::system_error(result, std::generic_category(), "posix_fadvise " + file.string());
    }
}

}  // namespace corvane::testing
