/*
 * Creates and moves files on the rule that an existing entry is never overwritten, leaving the
 * existence check to the kernel by exclusive creation, link() or a rename flag. renameNoReplace()
 * tries up to three forms in turn and moves on only when an error says the form is unsupported.
 * Errors come from errno, which must be read before any clean-up call can change it.
 */
#include "Platform/FileOperations.h"

#include "Platform/UniqueFd.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <utility>

namespace corvane::FileSystem {

namespace fs = std::filesystem;

namespace {

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

// These errors mean that the flag or the call is unsupported. Others, such as EEXIST, are real
// answers and must not lead to a weaker form.
bool refusesFlag(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

bool refusesLinks(int error)
{
    // FAT and several FUSE file systems answer EPERM to link().
    return error == EPERM || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// `refused` is written only when link() fails, so the caller must set it to false beforehand.
// link() fails with EEXIST when the destination is taken, which keeps the no-replace rule.
std::error_code renameByLink(const fs::path& from, const fs::path& to, bool& refused)
{
    if (::link(from.c_str(), to.c_str()) != 0) {
        refused = refusesLinks(errno);
        return lastError();
    }
    // Both names now refer to the file; the destination is complete, so a failure to drop the
    // source costs only a stray name, never the data.
    ::unlink(from.c_str());
    return {};
}

std::error_code renameOverPlaceholder(const fs::path& from, const fs::path& to)
{
    // O_EXCL makes this the existence check: a taken name fails with EEXIST before anything is
    // renamed.
    UniqueFd placeholder(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (placeholder.get() < 0) {
        return lastError();
    }
    // The name is ours now: replacing it overwrites nothing another writer made.
    if (::rename(from.c_str(), to.c_str()) != 0) {
        // Saved before the unlink below, which may set errno itself.
        const std::error_code error = lastError();
        ::unlink(to.c_str());
        return error;
    }
    return {};
}

}  // namespace

void writeNewFile(const fs::path& file, std::string_view bytes)
{
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
        throw fs::filesystem_error("open", file, lastError());
    }
    const auto fail = [&](const char* what) {
        // The error is read first, since closing and unlinking may overwrite errno.
        const std::error_code error = lastError();
        fd.reset();
        ::unlink(file.c_str());
        throw fs::filesystem_error(what, file, error);
    };
    while (!bytes.empty()) {
        // A write may accept fewer bytes than offered, so the loop drops what was taken and offers
        // the rest.
        const ssize_t written = ::write(fd.get(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("write");
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::fsync(fd.get()) != 0) {
        fail("fsync");
    }
    // A failed close can report a late write error (NFS).
    if (!fd.close()) {
        const std::error_code error = lastError();
        ::unlink(file.c_str());
        throw fs::filesystem_error("close", file, error);
    }
}

void restrictToOwner(const fs::path& file)
{
    struct stat info { };
    // lstat describes a symbolic link itself, so a link fails the regular-file test below.
    if (::lstat(file.c_str(), &info) != 0) {
        throw fs::filesystem_error("lstat", file, lastError());
    }
    if (!S_ISREG(info.st_mode)) {
        throw fs::filesystem_error("chmod", file, std::make_error_code(std::errc::invalid_argument));
    }
    if (::chmod(file.c_str(), 0600) != 0) {
        throw fs::filesystem_error("chmod", file, lastError());
    }
}

std::error_code renameNoReplace(const fs::path& from, const fs::path& to, ExclusiveRename strongest) noexcept
{
    if (strongest == ExclusiveRename::kernel) {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
            return {};
        }
        // A taken destination returns here with EEXIST; only an unsupported flag goes on to the
        // link form.
        if (!refusesFlag(errno)) {
            return lastError();
        }
        strongest = ExclusiveRename::link;
    }
    if (strongest == ExclusiveRename::link) {
        bool refused = false;
        const std::error_code error = renameByLink(from, to, refused);
        // Not refused covers both success, with an empty error, and a genuine failure; neither may
        // continue to the placeholder.
        if (!refused) {
            return error;
        }
    }
    return renameOverPlaceholder(from, to);
}

std::error_code setExtendedAttribute(const fs::path& path, const std::string& name, std::string_view value) noexcept
{
    // Flags of 0 create the attribute or replace its present value.
    if (::lsetxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) != 0) {
        return lastError();
    }
    return {};
}

std::optional<std::string> extendedAttribute(const fs::path& path, const std::string& name)
{
    // The value may change between measuring and reading; ERANGE means measure again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A size of 0 asks only for the value's length.
        const ssize_t size = ::lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
        if (size < 0) {
            return std::nullopt;
        }
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t read = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
        if (read >= 0) {
            // The value may have become shorter since it was measured.
            value.resize(static_cast<std::size_t>(read));
            return value;
        }
        if (errno != ERANGE) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace corvane::FileSystem
