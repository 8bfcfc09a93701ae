/*
 * Exercises BlobStore on a real folder tree: bytes go in through put, come back through get under
 * the key that put returned, and the tests look at the disk directly to check what the store left
 * there. A blob lives at the blob folder, then the first two characters of its key, then the whole
 * key. The helpers read and list files without going through the store, so a fault in the store
 * can't hide itself. The later tests cover failed and concurrent puts, and texts that are not
 * keys, which must be refused before any path is touched.
 */
#include "Storage/BlobStore.h"
#include "Storage/InvalidBlobKey.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace corvane {
namespace {

namespace fs = std::filesystem;

// The key put must return for "hello": 64 lower-case hexadecimal digits, whose first two, "2c",
// name the subfolder. Some tests also use it as a well-formed key with no blob behind it.
constexpr const char* helloKey = "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824";
constexpr const char* emptyKey = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

std::string upperCased(std::string text)
{
    // The parameter is unsigned char because std::toupper is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

void writeFile(const fs::path& path, const std::string& content)
{
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete when the function returns.
    std::ofstream(path, std::ios::binary) << content;
}

std::string readFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    // The default iterator marks the end of the stream. A file that can't be opened reads as an
    // empty string, so an empty result alone doesn't prove that the file exists.
    return {std::istreambuf_iterator<char>(file), {}};
}

// Every entry under root with its kind, content and modification time, to show that an
// operation changed nothing at all.
std::map<std::string, std::string> snapshot(const fs::path& root)
{
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        const auto time = entry.last_write_time().time_since_epoch().count();
        entries[name] = entry.is_directory() ? "folder " + std::to_string(time)
                                             : "file " + std::to_string(time) + " " + readFile(entry.path());
    }
    return entries;
}

std::vector<std::string> filesUnder(const fs::path& root)
{
    std::vector<std::string> files;
    // The iterator throws on a missing root, so a folder that was never created has to be reported
    // as an empty list here.
    if (fs::exists(root)) {
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.is_regular_file()) {
                files.push_back(fs::relative(entry.path(), root).string());
            }
        }
    }
    // Directory iteration has no defined order; sorting makes the result comparable with a fixed
    // list.
    std::sort(files.begin(), files.end());
    return files;
}

fs::perms permissionsOf(const fs::path& path)
{
    // The mask keeps the read, write and execute bits and drops set-id and sticky bits, so a test
    // compares plain modes.
    return fs::status(path).permissions() & fs::perms::all;
}

class BlobStoreTest : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared: blobs is built from this folder's
    // path and store from blobs, so this one must stay first.
    testing::TemporaryDirectory temporary;
    // The blob folder and its parent do not exist yet: the first put creates them.
    fs::path blobs = temporary.path() / "data" / "blobs";
    BlobStore store{blobs};
};

TEST_F(BlobStoreTest, PutCreatesMissingFoldersAndStoresThePrivateFileUnderItsKey)
{
    // Constructing the store in the fixture must not create the folder; that is left to put.
    EXPECT_FALSE(fs::exists(blobs));

    const std::string key = store.put(toBytes("hello"));

    EXPECT_EQ(key, helloKey);
    const fs::path file = blobs / "2c" / helloKey;
    EXPECT_EQ(readFile(file), "hello");
    EXPECT_EQ(filesUnder(blobs), std::vector<std::string>{"2c/" + key}) << "no temporary file stays behind";
    EXPECT_EQ(permissionsOf(file), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(permissionsOf(blobs / "2c"), fs::perms::owner_all);
    EXPECT_EQ(permissionsOf(blobs), fs::perms::owner_all);
    EXPECT_TRUE(store.contains(key));
    EXPECT_EQ(store.get(key), toBytes("hello"));
}

TEST_F(BlobStoreTest, EmptyDataHasTheKeyOfNoBytes)
{
    const std::string key = store.put({});

    EXPECT_EQ(key, emptyKey);
    // get returning no bytes could not show that a file was written, so the empty file is looked
    // up on disk as well.
    EXPECT_TRUE(fs::is_regular_file(blobs / "e3" / emptyKey));
    EXPECT_TRUE(store.get(key).empty());
}

TEST_F(BlobStoreTest, PuttingStoredBytesAgainWritesNothing)
{
    const std::string key = store.put(toBytes("same content"));
    const fs::path file = blobs / key.substr(0, 2) / key;
    // Backdate the file, so that any rewrite shows as a new time without waiting.
    const auto old = fs::last_write_time(file) - std::chrono::hours(24);
    fs::last_write_time(file, old);

    EXPECT_EQ(store.put(toBytes("same content")), key);

    EXPECT_EQ(fs::last_write_time(file), old);
    EXPECT_EQ(filesUnder(blobs), std::vector<std::string>{key.substr(0, 2) + "/" + key});
}

// The binary text passes its length, 12, because a string built from the bare literal would end at
// the leading NUL and be empty.
TEST_F(BlobStoreTest, DifferentContentsGetTheirOwnKeysAndFiles)
{
    // Binary content with NUL and high bytes must come back byte for byte.
    const Bytes binary = toBytes(std::string("\0\xff\x80 binary\r\n", 12));
    const std::string first = store.put(toBytes("first"));
    const std::string second = store.put(binary);

    EXPECT_NE(first, second);
    EXPECT_EQ(filesUnder(blobs).size(), 2u);
    EXPECT_EQ(store.get(first), toBytes("first"));
    EXPECT_EQ(store.get(second), binary);
}

TEST_F(BlobStoreTest, MissingBlobCannotBeReadAndRemovingItIsNoError)
{
    // EXPECT_THROW would check the exception's type but not its error code, so the exception is
    // caught by hand.
    try {
        store.get(helloKey);
        FAIL() << "a missing file must not read as data";
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    }
    EXPECT_FALSE(store.contains(helloKey));
    EXPECT_NO_THROW(store.remove(helloKey));
    EXPECT_FALSE(fs::exists(blobs)) << "reading and removing create nothing";
}

TEST_F(BlobStoreTest, RemoveDeletesOnlyThatBlob)
{
    const std::string kept = store.put(toBytes("kept"));
    const std::string removed = store.put(toBytes("removed"));

    store.remove(removed);

    EXPECT_FALSE(store.contains(removed));
    EXPECT_TRUE(store.contains(kept));
    EXPECT_EQ(store.put(toBytes("removed")), removed) << "a removed blob can be stored again";
    EXPECT_EQ(store.get(removed), toBytes("removed"));
}

TEST_F(BlobStoreTest, FailedPutLeavesNoTemporaryFile)
{
    // A folder squatting on the key's path makes the final rename fail after the bytes were written.
    const fs::path target = blobs / "2c" / helloKey;
    // The folder holds a child, so it can't be cleared away by a plain remove of an empty folder
    // either.
    fs::create_directories(target / "inside");

    EXPECT_THROW(store.put(toBytes("hello")), fs::filesystem_error);

    // This lists folders too, unlike filesUnder, so the squatting folder must turn up as the
    // single entry and a leftover temporary file would be a second one.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(blobs / "2c")) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{helloKey});
    EXPECT_FALSE(store.contains(helloKey)) << "a folder is not a blob";
}

TEST_F(BlobStoreTest, ConcurrentPutsOfTheSameBytesLeaveOneCompleteFile)
{
    const Bytes content = toBytes(std::string(1 << 20, 'x'));
    // The vector has its full size before the threads start, so it never reallocates and each
    // thread writes to its own element without a lock.
    std::vector<std::string> keys(8);
    {
        // A jthread joins when destroyed, so leaving this block waits for all eight writers before
        // keys is read.
        std::vector<std::jthread> writers;
        for (std::string& key : keys) {
            // The captured key refers to the vector's element, not to a copy local to the loop, so
            // it stays valid after the iteration ends.
            writers.emplace_back([&] { key = store.put(content); });
        }
    }

    EXPECT_TRUE(std::all_of(keys.begin(), keys.end(), [&](const std::string& key) { return key == keys.front(); }));
    EXPECT_EQ(filesUnder(blobs), std::vector<std::string>{keys.front().substr(0, 2) + "/" + keys.front()});
    EXPECT_EQ(store.get(keys.front()), content);
}

TEST_F(BlobStoreTest, TextsThatAreNotKeysNeverReachTheFileSystem)
{
    struct Case {
        const char* name;
        std::string key;
    };
    const std::string valid = helloKey;
    // Most entries are exactly 64 characters long, so a length check alone would let them through:
    // "../" with 55 slashes and "victim" is 3 + 55 + 6. Its first two characters are "..", so a
    // path built from it would go up from the blob folder twice and reach the victim file in the
    // temporary folder.
    const std::vector<Case> cases = {
        {"upper case", upperCased(valid)},
        {"one upper-case digit", "2Cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824"},
        {"63 characters", valid.substr(0, 63)},
        {"65 characters", valid + "0"},
        {"not hexadecimal", valid.substr(0, 63) + "g"},
        {"empty", ""},
        {"space inside", valid.substr(0, 30) + " " + valid.substr(31)},
        {"parent folders", "../" + std::string(55, '/') + "victim"},
        {"dots and hex", "../../" + valid.substr(0, 58)},
        {"absolute path", "/" + valid.substr(0, 63)},
        {"NUL inside", valid.substr(0, 32) + std::string(1, '\0') + valid.substr(33)},
        {"non-ASCII", valid.substr(0, 62) + "\xc3\xa9"},
    };
    // Plant files where an unchecked key would lead, so that a store that built the path would
    // find, read or delete them.
    writeFile(temporary.path() / "victim", "outside");
    for (const Case& c : cases) {
        // Keys with a slash or NUL can't be a single file name, and the empty key has no
        // two-character prefix, so nothing is planted for them.
        if (c.key.size() >= 2 && c.key.find_first_of(std::string("/\0", 2)) == std::string::npos) {
            writeFile(blobs / c.key.substr(0, 2) / c.key, "planted");
        }
    }
    const auto before = snapshot(temporary.path());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(BlobStore::isValidKey(c.key));
        // contains answers false for a malformed key, while get and remove throw InvalidBlobKey.
        EXPECT_FALSE(store.contains(c.key));
        EXPECT_THROW(store.get(c.key), InvalidBlobKey);
        EXPECT_THROW(store.remove(c.key), InvalidBlobKey);
    }

    EXPECT_EQ(snapshot(temporary.path()), before);
}

}  // namespace
}  // namespace corvane
