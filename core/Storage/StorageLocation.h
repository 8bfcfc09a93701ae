#pragma once

#include <filesystem>

namespace corvane {

// The data folder and the fixed names inside it.
struct StorageLocation {
    std::filesystem::path directory;

    // "Corvane" in the user's data folder ($XDG_DATA_HOME, by default ~/.local/share), which is
    // created when missing; the "Corvane" folder itself is created when the database opens.
    // Throws std::filesystem::filesystem_error, or std::runtime_error when there is no home folder.
    static StorageLocation applicationSupport();

    std::filesystem::path databaseURL() const { return directory / "corvane.sqlite"; }
    std::filesystem::path blobsDirectory() const { return directory / "blobs"; }
    std::filesystem::path backupsDirectory() const { return directory / "backups"; }
    // One folder per draft holding its copies of attachment files.
    std::filesystem::path draftsDirectory() const { return directory / "drafts"; }
};

}  // namespace corvane
