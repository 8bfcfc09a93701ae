/*
 * Checks that opening the database at startup ends in either a usable database or a failure with a
 * reason and details, and not in an exception. The tests work on real files in a temporary
 * directory: a failing case first spoils the location, then opens it. The location comes from a
 * callable, whose own exceptions are reported in the same way. The last test hands exceptions
 * straight to DatabaseFailure::from, which covers errors that are awkward to cause with a file.
 */
#include "App/Startup.h"

#include "Storage/AppDatabase.h"
#include "Database/Connection.h"
#include "Database/DatabaseError.h"
#include "Database/DatabaseOpenError.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

namespace corvane {
namespace {

using Reason = DatabaseFailure::Reason;

class StartupTest : public ::testing::Test {
protected:
    StartupState open()
    {
        return StartupState::openDatabase([this] { return location; });
    }

    testing::TemporaryDirectory directory;
    // Built from the directory's path, so it must be declared after it.
    StorageLocation location{directory.path() / "Corvane"};
};

TEST_F(StartupTest, OpensAndMigratesAFreshDatabase)
{
    const StartupState state = open();
    ASSERT_TRUE(state.database);
    EXPECT_FALSE(state.failure);
}

TEST_F(StartupTest, DatabaseOfANewerBuildFailsAsNewerSchema)
{
    // The first open creates and migrates the file. The added row names a migration this build
    // does not know, which makes the file look like a later build's.
    AppDatabase::open(location)->writer().write([](Connection& db) {
        db.execute("INSERT INTO schema_migration (identifier) VALUES ('v99_from_a_later_build')");
    });
    const StartupState state = open();
    EXPECT_FALSE(state.database);
    ASSERT_TRUE(state.failure);
    EXPECT_EQ(state.failure->reason, Reason::newerSchema);
    EXPECT_EQ(state.failure->details, DatabaseOpenError::newerSchema().what());
}

TEST_F(StartupTest, FileThatIsNoDatabaseFailsAsCorrupt)
{
    std::filesystem::create_directories(location.directory);
    // The file must not be empty, because SQLite takes an empty file for a new database.
    std::ofstream(location.databaseURL()) << std::string(8192, 'x');
    const StartupState state = open();
    EXPECT_FALSE(state.database);
    ASSERT_TRUE(state.failure);
    EXPECT_EQ(state.failure->reason, Reason::corrupt);
}

TEST_F(StartupTest, MissingDataFolderFailsWithItsOwnDescription)
{
    // The return type is spelled out because a lambda that only throws would be deduced to return
    // void.
    const StartupState state
        = StartupState::openDatabase([]() -> StorageLocation { throw std::runtime_error("no home folder"); });
    EXPECT_FALSE(state.database);
    ASSERT_TRUE(state.failure);
    EXPECT_EQ(state.failure->reason, Reason::other);
    EXPECT_EQ(state.failure->details, "no home folder");
}

TEST(DatabaseFailureTest, ClassifiesEveryOpenError)
{
    struct Case {
        std::exception_ptr error;
        Reason reason;
    };
    // An exception that is not a std::exception, such as the int 42, must still give a reason and
    // some details.
    const Case cases[] = {
        {std::make_exception_ptr(DatabaseOpenError::newerSchema()), Reason::newerSchema},
        {std::make_exception_ptr(DatabaseOpenError::migrationFailedRestored("no such column", "/b.sqlite")),
            Reason::restoredFromBackup},
        {std::make_exception_ptr(DatabaseOpenError::migrationFailed("no such column")), Reason::migrationFailed},
        {std::make_exception_ptr(DatabaseError(26, 26, "file is not a database")), Reason::corrupt},
        {std::make_exception_ptr(DatabaseError(11, 267, "database disk image is malformed")), Reason::corrupt},
        {std::make_exception_ptr(DatabaseError(13, 13, "database or disk is full")), Reason::other},
        {std::make_exception_ptr(std::runtime_error("disk gone")), Reason::other},
        {std::make_exception_ptr(42), Reason::other},
    };
    for (const auto& testCase : cases) {
        const DatabaseFailure failure = DatabaseFailure::from(testCase.error);
        EXPECT_EQ(failure.reason, testCase.reason) << failure.details;
        EXPECT_FALSE(failure.details.empty());
    }
}

}  // namespace
}  // namespace corvane
