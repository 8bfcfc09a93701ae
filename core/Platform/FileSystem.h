#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

// The file-system calls the core needs beyond std::filesystem: private modes for the data
// folder and its files, creation dates (statx birth time), and files that appear complete or
// not at all. Failures throw std::filesystem::filesystem_error carrying the errno.
namespace corvane::FileSystem {

// Creates the folder and any missing parents with mode 0700; an existing folder is left as it is.
// Throws std::filesystem::filesystem_error.
void createPrivateDirectories(const std::filesystem::path& directory);

// Creates an empty file with mode 0600 when none exists, so that files written into it
// later (and SQLite's companions, which copy its mode) stay private.
void createPrivateFile(const std::filesystem::path& file);

struct DirectoryEntry {
    std::filesystem::path path;
    // Absent where the file system does not record a birth time.
    std::optional<std::chrono::system_clock::time_point> creationTime;
};

// The entries of one folder, hidden ones included, without descending. Throws on failure,
// including a failure to read an entry's creation date.
std::vector<DirectoryEntry> listWithCreationDates(const std::filesystem::path& directory);

// Writes the bytes to a new private file (mode 0600) in the target's folder, flushes it and
// renames it onto `file`, then flushes the folder, so that the file appears complete or not at
// all, also across a crash. The folder must exist. A file already at `file` is replaced.
void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// Flushes the folder's entries (a renamed-in file, a new sub-folder) to disk.
void syncDirectory(const std::filesystem::path& directory);

// The whole content of a file.
std::vector<std::byte> readFile(const std::filesystem::path& file);

// Deletes the file; false when there was none.
bool removeFile(const std::filesystem::path& file);

}  // namespace corvane::FileSystem
