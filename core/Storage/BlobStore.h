#pragma once

#include "CoreModel/Bytes.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace corvane {

// Content-addressed files: the blob with key K (the SHA-256 of its bytes as 64 lower-case
// hexadecimal digits) is the file directory/K[0..2]/K, holding exactly those bytes. A file is
// written once and never changed.
//
// Holds no mutable state: any thread may use one store, or several stores on one folder, at once.
// File-system failures reach the caller as std::filesystem::filesystem_error; a text that is not a
// key throws InvalidBlobKey and never reaches the file system.
class BlobStore {
public:
    // Creates nothing: folders appear on the first put.
    explicit BlobStore(std::filesystem::path directory);

    const std::filesystem::path& directory() const noexcept { return directory_; }

    // Stores the bytes unless their file already exists, and returns their key. The file appears
    // complete or not at all, also across a crash.
    std::string put(const Bytes& bytes) const;
    // The bytes of the key's file; throws when it is missing or unreadable.
    Bytes get(std::string_view key) const;
    // Whether the key's file exists; false for a text that is not a key. Never throws.
    bool contains(std::string_view key) const noexcept;
    // Deletes the key's file; a missing file is no error.
    void remove(std::string_view key) const;

    static bool isValidKey(std::string_view key) noexcept;

private:
    std::filesystem::path pathFor(std::string_view key) const;

    std::filesystem::path directory_;
};

}  // namespace corvane
