/*
 * Wraps POSIX calls so that failures surface as filesystem_error with the errno and the paths
 * involved. Descriptors and the temporary file are held by scope objects, so an exception at any
 * step cleans up after itself. An atomic write depends on its order: write the temporary file,
 * flush it, close it, rename it, then flush the folder.
 */
#include "Platform/FileSystem.h"

#include "Platform/UniqueFd.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace corvane::FileSystem {

namespace fs = std::filesystem;

namespace {

// Reads errno, so it must be called directly after the failing call, with nothing in between that
// could change it.
[[noreturn]] void throwErrno(const char* what, const fs::path& path)
{
    throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

[[noreturn]] void throwErrno(const char* what, const fs::path& from, const fs::path& to)
{
    throw fs::filesystem_error(what, from, to, std::error_code(errno, std::generic_category()));
}

// A file being written: deleted on scope exit unless it has been renamed onto its target.
class TemporaryFile {
public:
    explicit TemporaryFile(fs::path path)
        : path_(std::move(path))
    {
    }
    // Not copyable, because each copy would delete the same path when it goes out of scope.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (!released_) {
            ::unlink(path_.c_str());
        }
    }

    const fs::path& path() const noexcept { return path_; }
    void release() noexcept { released_ = true; }

private:
    fs::path path_;
    bool released_ = false;
};

void writeAll(int descriptor, std::string_view bytes, const fs::path& path)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwErrno("write", path);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

void createPrivateDirectories(const fs::path& directory)
{
    // The empty path ends the recursion for relative names: "a/b" leads to "a" and then to "".
    if (directory.empty() || fs::is_directory(directory)) {
        return;
    }
    // Parents come first: for "/a/b/c" with only "/a" present, "/a/b" is made and then "/a/b/c".
    createPrivateDirectories(directory.parent_path());
    // EEXIST is accepted because another thread or process may have created the folder since the
    // check above.
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
        throwErrno("mkdir", directory);
    }
}

void createPrivateFile(const fs::path& file)
{
    // Without O_EXCL and O_TRUNC, an existing file opens normally and keeps its content and mode.
    const UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    if (!fd) {
        throwErrno("open", file);
    }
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
        // The mask tells whether the file system supplied a birth time; without this test an
        // unfilled field could pass for a real date.
        if (info.stx_mask & STATX_BTIME) {
            listed.creationTime
                = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
                    std::chrono::seconds(info.stx_btime.tv_sec) + std::chrono::nanoseconds(info.stx_btime.tv_nsec)));
        }
        entries.push_back(std::move(listed));
    }
    return entries;
}

void writeFileAtomically(const fs::path& file, std::string_view bytes)
{
    const fs::path folder = file.parent_path();
    // mkostemp creates the file with mode 0600; the leading dot keeps it out of listings.
    std::string pattern = (folder / ".put-XXXXXX").string();
    UniqueFd fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd) {
        throwErrno("mkostemp", folder);
    }
    // mkostemp has replaced the X's in `pattern` by now, so it holds the real name. From here on,
    // any exception deletes the file.
    TemporaryFile temporary(pattern);
    writeAll(fd.get(), bytes, temporary.path());
    // Flushed before the rename, or a crash could leave the final name on incomplete data.
    if (::fsync(fd.get()) != 0) {
        throwErrno("fsync", temporary.path());
    }
    if (!fd.close()) {
        throwErrno("close", temporary.path());
    }
    if (::rename(temporary.path().c_str(), file.c_str()) != 0) {
        throwErrno("rename", temporary.path(), file);
    }
    // The temporary name is gone after the rename. If the folder flush below throws, the new
    // content is already in place.
    temporary.release();
    syncDirectory(folder);
}

void syncDirectory(const fs::path& directory)
{
    const UniqueFd folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        throwErrno("open", directory);
    }
    if (::fsync(folder.get()) != 0) {
        throwErrno("fsync", directory);
    }
}

std::vector<std::byte> readFile(const fs::path& file)
{
    const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        throwErrno("open", file);
    }
    struct stat info { };
    if (::fstat(fd.get(), &info) != 0) {
        throwErrno("fstat", file);
    }
    std::vector<std::byte> bytes;
    // The size only reserves memory. The loop reads to the end of the file, so content that grows
    // or has no known size is still read whole.
    if (S_ISREG(info.st_mode)) {
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    }
    std::array<std::byte, 64 * 1024> buffer;
    for (;;) {
        const ssize_t count = ::read(fd.get(), buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwErrno("read", file);
        }
        if (count == 0) {
            return bytes;
        }
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + count);
    }
}

bool removeFile(const fs::path& file)
{
    if (::unlink(file.c_str()) == 0) {
        return true;
    }
    // A missing file is an ordinary answer here; other errors throw.
    if (errno == ENOENT) {
        return false;
    }
    throwErrno("unlink", file);
}

}  // namespace corvane::FileSystem
