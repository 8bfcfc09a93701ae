/*
 * Opens databases in a temporary directory with chosen lists of migrations, then judges the
 * outcome by what is left on disk. Contents are compared as text dumps taken before and after an
 * open, and backups by the names in their folder. The hand-driven clock fixes those names to the
 * second, so they can be spelled out. Earlier states are made by opening with a shortened
 * migration list and opening again with a longer one. The last two tests cover where the data
 * folder is found and the SQL function cv_lower.
 */
#include "ManualClock.h"
#include "Storage/AppDatabase.h"
#include "Database/DatabaseOpenError.h"
#include "Storage/Schema.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Copies the first count entries, so a test can leave a database at an earlier stage or append a
// migration of its own. The count must not exceed the number of migrations, or the end iterator
// runs past the list.
std::vector<Migration> firstMigrations(size_t count)
{
    const auto& all = Schema::migrations();
    return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count)};
}

// Every schema entry and every row of every table, in a stable order.
std::string dump(Connection& db)
{
    std::string text;
    std::vector<std::string> tables;
    // The indexes SQLite makes by itself have NULL in the sql column, and coalesce turns that into
    // empty text.
    auto schema = db.prepare("SELECT type, name, coalesce(sql, '') FROM sqlite_schema ORDER BY name");
    while (schema.step()) {
        text += schema.columnText(0) + " " + schema.columnText(1) + ": " + schema.columnText(2) + "\n";
        // A virtual table is dumped by its definition alone. Any ordinary tables that hold its
        // data have schema entries of their own, so their rows are still compared.
        if (schema.columnText(0) == "table" && schema.columnText(2).find("VIRTUAL") == std::string::npos) {
            tables.push_back(schema.columnText(1));
        }
    }
    for (const std::string& table : tables) {
        auto rows = db.prepare("SELECT * FROM \"" + table + "\" ORDER BY 1");
        while (rows.step()) {
            text += table + ":";
            for (int column = 0; column < rows.columnCount(); ++column) {
                // NULL gets a word of its own, so it differs from empty text in the dump.
                text += rows.isNull(column) ? " NULL" : " " + rows.columnText(column);
            }
            text += "\n";
        }
    }
    return text;
}

std::string dumpFile(const fs::path& file)
{
    // Read-only, so taking a dump cannot alter the file that is being compared.
    Connection db = Connection::open(file, Connection::OpenMode::readOnly);
    return dump(db);
}

// Lists whatever lies in the folder, stray files included, and gives an empty list when there is
// no folder. The names are sorted because a directory iterator has no fixed order.
std::vector<std::string> backupNames(const StorageLocation& location)
{
    std::vector<std::string> names;
    if (fs::exists(location.backupsDirectory())) {
        for (const auto& entry : fs::directory_iterator(location.backupsDirectory())) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::set<std::string> recorded(AppDatabase& database)
{
    return database.reader().read([](Connection& db) { return DatabaseMigrator::appliedIdentifiers(db); });
}

class AppDatabaseTest : public ::testing::Test {
protected:
    testing::TemporaryDirectory directory;
    // Neither "data" nor "Corvane" is created by the fixture, so the first open has to make both
    // levels.
    StorageLocation location{directory.path() / "data" / "Corvane"};
    testing::ManualClock clock;  // 2025-03-01T09:15:30Z
};

TEST_F(AppDatabaseTest, NewDatabaseIsCreatedPrivateAndFullyMigratedWithoutBackup)
{
    auto database = AppDatabase::open(location, clock);
    EXPECT_EQ(recorded(*database).size(), Schema::migrations().size());
    // Pins the length of the list, so adding a migration means changing this number too.
    EXPECT_EQ(Schema::migrations().size(), 14u);
    EXPECT_FALSE(fs::exists(location.backupsDirectory()));

    struct stat info { };
    ASSERT_EQ(::stat(location.directory.c_str(), &info), 0);
    // The mask keeps the permission bits alone: the folder is open to its owner only, and the file
    // is readable and writable by its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(location.databaseURL().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Lets go of the first handle, so the next open starts from the files on disk.
    database.reset();
    // Up to date: opens at once and takes no backup.
    database = AppDatabase::open(location, clock);
    EXPECT_FALSE(fs::exists(location.backupsDirectory()));
}

TEST_F(AppDatabaseTest, DatabaseFromANewerBuildIsRefusedUnchangedWithoutBackup)
{
    // The opened database is a temporary that dies at the end of this statement, before the file
    // is dumped and opened again. The extra identifier is one that the current list does not know,
    // and that makes the schema count as newer.
    AppDatabase::open(location, clock)->writer().write([](Connection& db) {
        db.execute("INSERT INTO schema_migration (identifier) VALUES ('v10_from_the_future')");
    });
    const std::string before = dumpFile(location.databaseURL());
    try {
        AppDatabase::open(location, clock);
        // Reached only if open returns normally, so a missing exception fails the test instead of
        // passing unseen.
        FAIL() << "expected newerSchema";
    } catch (const DatabaseOpenError& error) {
        EXPECT_EQ(error.kind(), DatabaseOpenError::Case::newerSchema);
    }
    EXPECT_EQ(dumpFile(location.databaseURL()), before);
    EXPECT_FALSE(fs::exists(location.backupsDirectory()));
}

TEST_F(AppDatabaseTest, EarlierDatabaseIsBackedUpOnceThenMigrated)
{
    // Leaves a database with three migrations and one row, so the later open has both work to do
    // and data worth backing up.
    AppDatabase::open(location, firstMigrations(3), clock)->writer().write([](Connection& db) {
        db.execute("INSERT INTO account (kind, email, color, created_at) VALUES ('imap', 'a@example.com', 'blue', "
                   "'2025-01-01 00:00:00.000')");
    });
    const std::string beforeMigrating = dumpFile(location.databaseURL());

    auto database = AppDatabase::open(location, clock);
    EXPECT_EQ(recorded(*database).size(), Schema::migrations().size());
    // The clock has not moved from 09:15:30, and the name writes the time with dashes for colons.
    EXPECT_EQ(backupNames(location), (std::vector<std::string>{"corvane-2025-03-01T09-15-30Z.sqlite"}));
    // The backup equals the state before the later migrations, so it must have been taken ahead of
    // the first of them.
    EXPECT_EQ(dumpFile(location.backupsDirectory() / "corvane-2025-03-01T09-15-30Z.sqlite"), beforeMigrating);
}

TEST_F(AppDatabaseTest, FailingMigrationRestoresTheBackup)
{
    AppDatabase::open(location, firstMigrations(5), clock)->writer().write([](Connection& db) {
        db.execute("INSERT INTO account (kind, email, color, created_at) VALUES ('gmail', 'b@example.com', 'red', "
                   "'2025-01-01 00:00:00.000')");
    });
    // Five migrations are already applied. The sixth is real and succeeds, the seventh fails, so
    // restoring has to undo a completed step as well as the failed one.
    auto migrations = firstMigrations(6);
    migrations.push_back({"v7_automation", [](Connection& db) {
                              // This statement succeeds and the next one fails, which leaves a
                              // half-done migration to be rolled back.
                              db.execute("ALTER TABLE snooze ADD COLUMN woke_at DATETIME");
                              db.execute("INSERT INTO no_such_table VALUES (1)");
                          }});

    try {
        AppDatabase::open(location, migrations, clock);
        FAIL() << "expected migrationFailedRestored";
    } catch (const DatabaseOpenError& error) {
        ASSERT_EQ(error.kind(), DatabaseOpenError::Case::migrationFailedRestored);
        // Fatal on failure, because the backup path is dereferenced below.
        ASSERT_TRUE(error.backup());
        EXPECT_NE(error.underlying().find("no_such_table"), std::string::npos);
        EXPECT_EQ(dumpFile(location.databaseURL()), dumpFile(*error.backup()));
    }
    // The same open is tried again next time, with a new backup.
    EXPECT_THROW(AppDatabase::open(location, migrations, clock), DatabaseOpenError);
    // Both attempts fall in the same clock second, yet the second backup gets its own file instead
    // of replacing the first.
    EXPECT_EQ(backupNames(location).size(), 2u);
}

TEST_F(AppDatabaseTest, FailingMigrationOfANewDatabaseKeepsEarlierMigrations)
{
    auto migrations = firstMigrations(2);
    // Fails at once, since no table has that name. There was no earlier data to protect, so the
    // outcome is migrationFailed without a backup, and the two completed migrations stay.
    migrations.push_back({"v3_html_body", [](Connection& db) { db.execute("ALTER TABLE nothing ADD x"); }});
    try {
        AppDatabase::open(location, migrations, clock);
        FAIL() << "expected migrationFailed";
    } catch (const DatabaseOpenError& error) {
        EXPECT_EQ(error.kind(), DatabaseOpenError::Case::migrationFailed);
        EXPECT_FALSE(error.backup());
    }
    Connection db = Connection::open(location.databaseURL());
    EXPECT_EQ(DatabaseMigrator::appliedIdentifiers(db), (std::set<std::string>{"v1_initial", "v2_sync_indexes"}));
    EXPECT_FALSE(fs::exists(location.backupsDirectory()));
}

TEST_F(AppDatabaseTest, BackupsInOneSecondAreNumberedAndOnlyTheNewestThreeRemain)
{
    auto database = AppDatabase::open(location, clock);
    // Opening a new database makes no backups folder, so the test creates it to hold the stray
    // files.
    fs::create_directories(location.backupsDirectory());
    // Neither counted nor deleted: not exactly the extension "sqlite".
    std::ofstream(location.backupsDirectory() / "notes.txt") << "keep";
    std::ofstream(location.backupsDirectory() / "old.SQLITE") << "keep";

    for (int i = 0; i < 3; ++i) {
        AppDatabase::makeBackup(database->writer(), location, clock);
    }
    // In byte order "-" comes before ".", so the unnumbered name sorts after -2 and -3 although it
    // was made first.
    EXPECT_EQ(backupNames(location),
        (std::vector<std::string>{"corvane-2025-03-01T09-15-30Z-2.sqlite", "corvane-2025-03-01T09-15-30Z-3.sqlite",
            "corvane-2025-03-01T09-15-30Z.sqlite", "notes.txt", "old.SQLITE"}));

    // 09:15:30 plus 61 seconds gives 09:16:31, so the fourth backup needs no number.
    clock.advance(std::chrono::seconds(61));
    const fs::path fourth = AppDatabase::makeBackup(database->writer(), location, clock);
    EXPECT_EQ(fourth.filename(), "corvane-2025-03-01T09-16-31Z.sqlite");
    // The unnumbered backup is the one that goes. It is the oldest, although it sorts last among
    // the names of its second.
    EXPECT_EQ(backupNames(location),
        (std::vector<std::string>{"corvane-2025-03-01T09-15-30Z-2.sqlite", "corvane-2025-03-01T09-15-30Z-3.sqlite",
            "corvane-2025-03-01T09-16-31Z.sqlite", "notes.txt", "old.SQLITE"}));
}

TEST_F(AppDatabaseTest, BackupThatFailsHalfWayNeverCountsAsABackup)
{
    auto database = AppDatabase::open(location, clock);
    for (int i = 0; i < 3; ++i) {
        // Gives the three backups the seconds 31, 32 and 33, so the next one will be named for
        // second 34.
        clock.advance(std::chrono::seconds(1));
        AppDatabase::makeBackup(database->writer(), location, clock);
    }
    const auto kept = backupNames(location);

    // The next backup's working file cannot be written: a folder stands in its place.
    clock.advance(std::chrono::seconds(1));
    const fs::path blocked = location.backupsDirectory() / "corvane-2025-03-01T09-15-34Z.sqlite.partial";
    // The folder is given content, so it can neither be opened as a file nor removed as an empty
    // directory.
    fs::create_directories(blocked / "in-the-way");
    EXPECT_ANY_THROW(AppDatabase::makeBackup(database->writer(), location, clock));
    fs::remove_all(blocked);
    // A failed attempt leaves the three earlier backups in place: pruning must not make room for a
    // backup that never came to be.
    EXPECT_EQ(backupNames(location), kept);

    // A leftover working file from a crash is replaced, and pruning never counts it.
    std::ofstream(blocked) << "truncated";
    // The clock still stands at second 34, so this backup uses the very working name where the
    // leftover lies.
    AppDatabase::makeBackup(database->writer(), location, clock);
    const auto after = backupNames(location);
    EXPECT_EQ(
        std::count_if(after.begin(), after.end(), [](const std::string& name) { return name.ends_with(".sqlite"); }),
        3);
    EXPECT_FALSE(fs::exists(blocked));
}

TEST_F(AppDatabaseTest, ApplicationSupportFollowsXdgDataHome)
{
    // The variable belongs to the whole process, so it is cleared right after the lookup and later
    // tests do not see it.
    const fs::path dataHome = directory.path() / "xdg" / "share";
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    const StorageLocation found = StorageLocation::applicationSupport();
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(found.directory, dataHome / "Corvane");
    EXPECT_TRUE(fs::is_directory(dataHome));
    // Looking up the location creates the data home but not the application's own folder, which is
    // left to opening the database.
    EXPECT_FALSE(fs::exists(found.directory));
    EXPECT_EQ(found.databaseURL(), dataHome / "Corvane" / "corvane.sqlite");
    EXPECT_EQ(found.backupsDirectory(), dataHome / "Corvane" / "backups");
    EXPECT_EQ(found.blobsDirectory(), dataHome / "Corvane" / "blobs");
}

TEST(CaseFoldedLower, LowerCasesTextAndUtf8BlobsOnly)
{
    auto database = AppDatabase::inMemory();
    database->reader().read([](Connection& db) {
        auto statement = db.prepare(
            "SELECT cv_lower('ÅSA'), cv_lower(CAST('ÅSA' AS BLOB)), cv_lower(NULL), cv_lower(42), cv_lower(x'ff41'), "
            "typeof(cv_lower(CAST('ÅSA' AS BLOB))), lower('ÅSA')");
        ASSERT_TRUE(statement.step());
        EXPECT_EQ(statement.columnText(0), "åsa");
        EXPECT_EQ(statement.columnText(1), "åsa");
        EXPECT_TRUE(statement.isNull(2));
        // Numbers give NULL, and so does the blob x'ff41', because the byte ff never occurs in
        // valid UTF-8.
        EXPECT_TRUE(statement.isNull(3));
        EXPECT_TRUE(statement.isNull(4));
        EXPECT_EQ(statement.columnText(5), "text");
        // SQLite's own lower changes ASCII letters only and leaves the Å, which is why cv_lower is
        // needed.
        EXPECT_EQ(statement.columnText(6), "Åsa");
    });
}

}  // namespace
}  // namespace corvane
