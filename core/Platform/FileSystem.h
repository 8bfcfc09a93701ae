#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

// The file-system calls the core needs beyond std::filesystem: private modes for the
// data folder and its files, and creation dates (statx birth time).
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

}  // namespace corvane::FileSystem
