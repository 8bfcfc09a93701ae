#include "Storage/BlobStore.h"

#include "Platform/Crypto.h"
#include "Platform/FileSystem.h"
#include "Storage/InvalidBlobKey.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

namespace corvane {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t keyLength = 64;

}  // namespace

BlobStore::BlobStore(fs::path directory)
    : directory_(std::move(directory))
{
}

bool BlobStore::isValidKey(std::string_view key) noexcept
{
    return key.size() == keyLength
        && std::all_of(key.begin(), key.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

fs::path BlobStore::pathFor(std::string_view key) const
{
    if (!isValidKey(key)) {
        throw InvalidBlobKey(key);
    }
    return directory_ / std::string(key.substr(0, 2)) / std::string(key);
}

std::string BlobStore::put(const Bytes& bytes) const
{
    std::string key = Crypto::sha256Hex(asStringView(bytes));
    const fs::path target = pathFor(key);
    std::error_code ignored;
    // A file under a key only ever appears complete, so an existing one is trusted as it is.
    if (fs::is_regular_file(target, ignored)) {
        return key;
    }

    const fs::path folder = target.parent_path();
    const bool newFolder = !fs::is_directory(folder, ignored);
    FileSystem::createPrivateDirectories(folder);
    // The temporary name can never be taken for a key. A concurrent put of the same bytes may
    // rename first; either file is complete and equal.
    FileSystem::writeFileAtomically(target, asStringView(bytes));
    if (newFolder) {
        FileSystem::syncDirectory(directory_);
    }
    return key;
}

Bytes BlobStore::get(std::string_view key) const
{
    return FileSystem::readFile(pathFor(key));
}

bool BlobStore::contains(std::string_view key) const noexcept
{
    if (!isValidKey(key)) {
        return false;
    }
    try {
        std::error_code error;
        return fs::is_regular_file(pathFor(key), error);
    } catch (const std::exception&) {
        // Only an allocation can fail here; "not there" is the answer that asks for a new download.
        return false;
    }
}

void BlobStore::remove(std::string_view key) const
{
    FileSystem::removeFile(pathFor(key));
}

}  // namespace corvane
