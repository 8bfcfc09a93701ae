/*
 * Exercises file operations on real files, with a fresh temporary directory per test or per rename
 * form. Creating and renaming must refuse a name that is taken, and files come out readable and
 * writable by their owner alone. The functions report failure in two ways: writing and restricting
 * throw filesystem_error, while renaming and setting an attribute return an error code that is
 * false on success.
 */
#include "Platform/FileOperations.h"

#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace corvane {
namespace {

namespace fs = std::filesystem;
using FileSystem::ExclusiveRename;

// A missing file gives an empty string, just like an empty one, so tests that care check for
// existence separately.
std::string contents(const fs::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

void create(const fs::path& file, const std::string& text)
{
    // The temporary stream is flushed and closed at the end of this statement, so the text is on
    // file when the function returns.
    std::ofstream(file, std::ios::binary) << text;
}

TEST(WriteNewFile, WritesAPrivateFileAndNeverReplacesOne)
{
    testing::TemporaryDirectory directory;
    const fs::path file = directory.path() / "new.bin";
    // The explicit length carries the zero byte into the file; a function that treated the text as
    // a C string would write one byte.
    FileSystem::writeNewFile(file, std::string("a\0b", 3));
    EXPECT_EQ(contents(file), std::string("a\0b", 3));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    EXPECT_THROW(FileSystem::writeNewFile(file, "other"), fs::filesystem_error);
    EXPECT_EQ(contents(file), std::string("a\0b", 3));

    // A link planted in the name is not followed.
    const fs::path target = directory.path() / "target";
    create(target, "kept");
    fs::create_symlink(target, directory.path() / "link");
    EXPECT_THROW(FileSystem::writeNewFile(directory.path() / "link", "x"), fs::filesystem_error);
    EXPECT_EQ(contents(target), "kept");

    EXPECT_THROW(FileSystem::writeNewFile(directory.path() / "missing" / "f", "x"), fs::filesystem_error);
}

TEST(RenameNoReplace, EveryFormMovesToAFreeNameAndRefusesATakenOne)
{
    // The three forms reach the same result in different ways, so they must pass identical checks,
    // each in its own directory.
    for (const ExclusiveRename form : {ExclusiveRename::kernel, ExclusiveRename::link, ExclusiveRename::placeholder}) {
        SCOPED_TRACE(static_cast<int>(form));
        testing::TemporaryDirectory directory;
        const fs::path source = directory.path() / ".part";
        const fs::path taken = directory.path() / "taken";
        const fs::path free = directory.path() / "free";
        create(source, "new");
        create(taken, "old");

        EXPECT_EQ(FileSystem::renameNoReplace(source, taken, form), std::errc::file_exists);
        EXPECT_EQ(contents(taken), "old");
        // A refused move must also leave the source where it was, or its text would be lost.
        EXPECT_EQ(contents(source), "new");

        EXPECT_FALSE(FileSystem::renameNoReplace(source, free, form));
        EXPECT_EQ(contents(free), "new");
        EXPECT_FALSE(fs::exists(source));

        // A failed move leaves no placeholder behind.
        EXPECT_EQ(FileSystem::renameNoReplace(source, directory.path() / "other", form),
            std::errc::no_such_file_or_directory);
        EXPECT_FALSE(fs::exists(directory.path() / "other"));
    }
}

TEST(RestrictToOwner, MakesARegularFilePrivateAndRefusesAnythingElse)
{
    testing::TemporaryDirectory directory;
    const fs::path file = directory.path() / "run.sh";
    create(file, "#!/bin/sh\n");
    // Starts from full permissions, so the check below shows that the execute bits and the access
    // of others are taken away.
    fs::permissions(file, fs::perms::all);
    FileSystem::restrictToOwner(file);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    fs::create_symlink(file, directory.path() / "link");
    EXPECT_THROW(FileSystem::restrictToOwner(directory.path() / "link"), fs::filesystem_error);
    EXPECT_THROW(FileSystem::restrictToOwner(directory.path()), fs::filesystem_error);
    EXPECT_THROW(FileSystem::restrictToOwner(directory.path() / "missing"), fs::filesystem_error);
}

TEST(ExtendedAttributes, RoundTripAndReportAbsence)
{
    testing::TemporaryDirectory directory;
    const fs::path file = directory.path() / "f";
    create(file, "x");
    EXPECT_EQ(FileSystem::extendedAttribute(file, "user.test"), std::nullopt);
    const std::error_code set = FileSystem::setExtendedAttribute(file, "user.test", "value");
    // Some file systems don't support user attributes; the round trip can't be tested there.
    if (set == std::errc::operation_not_supported) {
        GTEST_SKIP() << "the temporary folder's file system has no user attributes";
    }
    EXPECT_FALSE(set);
    EXPECT_EQ(FileSystem::extendedAttribute(file, "user.test"), "value");
    EXPECT_TRUE(FileSystem::setExtendedAttribute(directory.path() / "missing", "user.test", "v"));
    // Reading doesn't tell a missing file from a missing attribute: both give no value.
    EXPECT_EQ(FileSystem::extendedAttribute(directory.path() / "missing", "user.test"), std::nullopt);
}

}  // namespace
}  // namespace corvane
