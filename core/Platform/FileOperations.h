#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

// Writing files that must never replace or expose anything: new private files, renames that
// refuse an existing destination, and extended attributes.
namespace corvane::FileSystem {

// Creates `file`, which must not exist yet (a symbolic link in its place counts as existing),
// with mode 0600, writes all of `bytes` and flushes them to the disk. On any failure the file
// is removed again and std::filesystem::filesystem_error is thrown.
void writeNewFile(const std::filesystem::path& file, std::string_view bytes);

// Sets the mode of a regular file to 0600: private and never executable. Throws
// std::filesystem::filesystem_error when the entry is missing, no regular file (a symbolic
// link is not followed) or its mode cannot be set.
void restrictToOwner(const std::filesystem::path& file);

// How renameNoReplace() may move a file, from the strongest to the weakest.
enum class ExclusiveRename {
    // renameat2 with RENAME_NOREPLACE.
    kernel,
    // A hard link to the destination, then the source unlinked: for file systems that refuse the
    // flag (NFS, older FUSE and FAT drivers).
    link,
    // The destination created exclusively as an empty placeholder, then replaced by the source:
    // for file systems without hard links.
    placeholder,
};

// Moves `from` to `to` within one file system, never replacing an entry at `to`. Starts with
// `strongest` and falls back to the next form only when the file system refuses the current one.
// Returns the error: std::errc::file_exists when `to` is taken, empty on success.
std::error_code renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to,
    ExclusiveRename strongest = ExclusiveRename::kernel) noexcept;

// Sets or reads an extended attribute of the entry itself (a symbolic link is not followed).
std::error_code setExtendedAttribute(
    const std::filesystem::path& path, const std::string& name, std::string_view value) noexcept;
// Nothing when the attribute is absent or cannot be read.
std::optional<std::string> extendedAttribute(const std::filesystem::path& path, const std::string& name);

}  // namespace corvane::FileSystem
