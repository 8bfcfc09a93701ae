#include "Platform/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace corvane::FileSystem {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void throwErrno(const char* what, const fs::path& path)
{
    throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

}  // namespace

void createPrivateDirectories(const fs::path& directory)
{
    if (directory.empty() || fs::is_directory(directory)) {
        return;
    }
    createPrivateDirectories(directory.parent_path());
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
        throwErrno("mkdir", directory);
    }
}

void createPrivateFile(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        throwErrno("open", file);
    }
    ::close(fd);
}

std::vector<DirectoryEntry> listWithCreationDates(const fs::path& directory)
{
    std::vector<DirectoryEntry> entries;
    for (const auto& entry : fs::directory_iterator(directory)) {
        struct statx info { };
        if (::statx(AT_FDCWD, entry.path().c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &info) != 0) {
            throwErrno("statx", entry.path());
        }
        DirectoryEntry listed{entry.path(), std::nullopt};
        if (info.stx_mask & STATX_BTIME) {
            listed.creationTime
                = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
                    std::chrono::seconds(info.stx_btime.tv_sec) + std::chrono::nanoseconds(info.stx_btime.tv_nsec)));
        }
        entries.push_back(std::move(listed));
    }
    return entries;
}

}  // namespace corvane::FileSystem
