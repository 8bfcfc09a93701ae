#include "Storage/BlobStore.h"

#include "Platform/FileSystem.h"
#include "Storage/InvalidBlobKey.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace corvane {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t keyLength = 64;
constexpr std::size_t sha256Length = 32;

[[noreturn]] void throwErrno(const char* what, const fs::path& path)
{
    throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

[[noreturn]] void throwErrno(const char* what, const fs::path& from, const fs::path& to)
{
    throw fs::filesystem_error(what, from, to, std::error_code(errno, std::generic_category()));
}

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free(context); }
};

std::string keyOf(std::string_view bytes)
{
    const std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1
        || EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1
        || EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != sha256Length) {
        throw std::runtime_error("SHA-256 could not be computed");
    }
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string key;
    key.reserve(keyLength);
    for (unsigned int index = 0; index < length; ++index) {
        key += hexDigits[digest[index] >> 4];
        key += hexDigits[digest[index] & 0x0f];
    }
    return key;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) noexcept
        : descriptor_(descriptor)
    {
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }

    int get() const noexcept { return descriptor_; }

    // Closes now, so that a write error the kernel reports only at close reaches the caller.
    // Linux releases the descriptor even when close fails, so it is never closed twice.
    bool close() noexcept { return ::close(std::exchange(descriptor_, -1)) == 0; }

private:
    int descriptor_;
};

// A file that put is writing: deleted on scope exit unless it has been renamed onto its key.
class TemporaryFile {
public:
    explicit TemporaryFile(fs::path path)
        : path_(std::move(path))
    {
    }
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

// Makes the folder's entries (a renamed-in file, a new sub-folder) survive a crash.
void syncDirectory(const fs::path& directory)
{
    const FileDescriptor folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) {
        throwErrno("open", directory);
    }
    if (::fsync(folder.get()) != 0) {
        throwErrno("fsync", directory);
    }
}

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
    std::string key = keyOf(asStringView(bytes));
    const fs::path target = pathFor(key);
    std::error_code ignored;
    // A file under a key only ever appears complete, so an existing one is trusted as it is.
    if (fs::is_regular_file(target, ignored)) {
        return key;
    }

    const fs::path folder = target.parent_path();
    const bool newFolder = !fs::is_directory(folder, ignored);
    FileSystem::createPrivateDirectories(folder);

    // mkostemp creates the file with mode 0600; the name can never be taken for a key.
    std::string pattern = (folder / ".put-XXXXXX").string();
    FileDescriptor file(::mkostemp(pattern.data(), O_CLOEXEC));
    if (file.get() < 0) {
        throwErrno("mkostemp", folder);
    }
    TemporaryFile temporary(pattern);
    writeAll(file.get(), asStringView(bytes), temporary.path());
    if (::fsync(file.get()) != 0) {
        throwErrno("fsync", temporary.path());
    }
    if (!file.close()) {
        throwErrno("close", temporary.path());
    }
    // A concurrent put of the same bytes may rename first; either file is complete and equal.
    if (::rename(temporary.path().c_str(), target.c_str()) != 0) {
        throwErrno("rename", temporary.path(), target);
    }
    temporary.release();
    syncDirectory(folder);
    if (newFolder) {
        syncDirectory(directory_);
    }
    return key;
}

Bytes BlobStore::get(std::string_view key) const
{
    const fs::path path = pathFor(key);
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        throwErrno("open", path);
    }
    struct stat info { };
    if (::fstat(file.get(), &info) != 0) {
        throwErrno("fstat", path);
    }
    Bytes bytes;
    if (S_ISREG(info.st_mode)) {
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    }
    std::array<std::byte, 64 * 1024> buffer;
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwErrno("read", path);
        }
        if (count == 0) {
            return bytes;
        }
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + count);
    }
}

bool BlobStore::contains(std::string_view key) const noexcept
{
    if (!isValidKey(key)) {
        return false;
    }
    try {
        std::error_code error;
        return fs::is_regular_file(pathFor(key), error);
    } catch (...) {
        // Only an allocation can fail here; "not there" is the answer that asks for a new download.
        return false;
    }
}

void BlobStore::remove(std::string_view key) const
{
    const fs::path path = pathFor(key);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        throwErrno("unlink", path);
    }
}

}  // namespace corvane
