/*
 * Runs the database layer against real SQLite databases: transactions through the pool, reuse of
 * prepared statements, savepoints, error kinds, concurrent reads and writes, the size of the
 * write-ahead log, and migrations. Pool tests use a file in a temporary directory, since a second
 * connection and the log need one; statement, savepoint and migration tests work in memory. Where
 * two threads are involved, promises fix the order of events, so no test depends on sleeping or on
 * timing.
 */
#include "Database/DatabaseError.h"
#include "Database/DatabaseMigrator.h"
#include "Database/DatabasePool.h"
#include "Database/Savepoint.h"
#include "TableRows.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

namespace corvane {
namespace {

// The directory is declared before the pool, so the pool is destroyed first and its file is closed
// before the directory goes.
class DatabasePoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pool = DatabasePool::open(directory.path() / "test.sqlite", DatabaseConfiguration{});
        pool->write([](Connection& db) {
            // One execute call runs the whole script. The trigger copies each new item name to
            // audit, so a single insert touches two tables and tests can check both.
            db.execute(R"sql(
                CREATE TABLE item (id INTEGER PRIMARY KEY, name TEXT NOT NULL);
                CREATE TABLE other (id INTEGER PRIMARY KEY);
                CREATE TABLE setting (key TEXT PRIMARY KEY, value_json TEXT NOT NULL) WITHOUT ROWID;
                CREATE TABLE parent (id INTEGER PRIMARY KEY);
                CREATE TABLE child (id INTEGER PRIMARY KEY, parent_id INTEGER REFERENCES parent(id) ON DELETE CASCADE);
                CREATE TABLE audit (item_name TEXT);
                CREATE TRIGGER item_audit AFTER INSERT ON item BEGIN INSERT INTO audit VALUES (new.name); END;
            )sql");
        });
    }

    testing::TemporaryDirectory directory;
    std::unique_ptr<DatabasePool> pool;
};

// The exception must reach the caller with its own type after the rollback. One row in audit as
// well as in item shows that the trigger's writes are undone together with the inserts.
TEST_F(DatabasePoolTest, WriteCommitsOnReturnAndRollsBackEntirelyOnThrow)
{
    pool->write([](Connection& db) { db.execute("INSERT INTO item (name) VALUES (?)", "kept"); });
    EXPECT_THROW(pool->write([](Connection& db) {
        db.execute("INSERT INTO item (name) VALUES (?)", "first");
        db.execute("INSERT INTO item (name) VALUES (?)", "second");
        throw std::runtime_error("abandon");
    }),
        std::runtime_error);
    EXPECT_EQ(pool->read([](Connection& db) { return testing::tableRows(db, "item"); }), 1);
    EXPECT_EQ(pool->read([](Connection& db) { return testing::tableRows(db, "audit"); }), 1);
}

// A statement's text prepared again gets the statement given back, unbound, with the tables it
// touches as first reported; a schema change makes every text prepare afresh.
TEST(StatementReuseTest, AKeptStatementRunsAsNewAndReportsItsTables)
{
    Connection db = Connection::openInMemory();
    db.execute("CREATE TABLE item (id INTEGER PRIMARY KEY, name TEXT); CREATE TABLE audit (item_name TEXT);"
               "CREATE TRIGGER item_audit AFTER INSERT ON item BEGIN INSERT INTO audit VALUES (new.name); END;");
    // Kept in a variable so that both inserts use exactly the same text, which is what a kept
    // statement is found by.
    const std::string insert = "INSERT INTO item (name) VALUES (?)";
    db.prepare(insert).bindAll("first").run();
    {
        // Left mid-way, then given back.
        Statement select = db.prepare("SELECT name FROM item WHERE id >= ?");
        select.bind(1, 1);
        ASSERT_TRUE(select.step());
    }
    // Empties the record of changes, so that the later check sees only the second insert.
    db.takeChanges();
    // This select's text was first prepared before recording began, so its tables must be
    // remembered with the statement rather than noticed only while it is compiled.
    db.startRecordingReads();
    // Had the old binding of 1 survived, the row named first would be returned.
    Statement select = db.prepare("SELECT name FROM item WHERE id >= ?");
    // The earlier binding is gone: NULL matches nothing.
    EXPECT_FALSE(select.step());
    EXPECT_EQ(db.stopRecordingReads(), (std::set<std::string>{"item"}));

    db.prepare(insert).bindAll("second").run();
    // The text names only item; audit is there because of the trigger, and must still be reported
    // for a reused statement.
    EXPECT_EQ(db.takeChanges().written, (std::set<std::string>{"audit", "item"}));

    db.execute("ALTER TABLE item ADD COLUMN colour TEXT DEFAULT 'blue'");
    Statement all = db.prepare("SELECT * FROM item");
    ASSERT_TRUE(all.step());
    // The columns id, name and the new colour make 3, so the statement was compiled against the
    // changed schema.
    EXPECT_EQ(all.columnCount(), 3);
    EXPECT_EQ(testing::tableRows(db, "audit"), 2);
}

// Only the part inside the savepoint goes when it is not released.
TEST(SavepointTest, RollsBackItsOwnPartUnlessReleased)
{
    Connection db = Connection::openInMemory();
    db.execute("CREATE TABLE item (id INTEGER PRIMARY KEY, name TEXT)");
    Transaction transaction(db, TransactionKind::immediate);
    db.execute("INSERT INTO item (name) VALUES ('before')");
    // Dropped, kept, dropped: with the row from before the loop, 2 rows remain. The name part can
    // be used again each time because the previous savepoint has ended with its scope.
    for (const bool keep : {false, true, false}) {
        Savepoint savepoint(db, "part");
        db.execute("INSERT INTO item (name) VALUES (?)", keep ? "kept" : "dropped");
        if (keep) {
            // Without this call the destructor rolls back to the start of the savepoint, while the
            // surrounding transaction stays open.
            savepoint.release();
        }
    }
    transaction.commit();
    EXPECT_EQ(testing::tableRows(db, "item"), 2);
    // A name with a space is refused as an invalid argument, not reported as an error from SQLite.
    EXPECT_THROW(Savepoint(db, "two words"), std::invalid_argument);
}

TEST_F(DatabasePoolTest, ConstraintErrorsCarrySQLiteCodes)
{
    pool->write([](Connection& db) { db.execute("INSERT INTO item (id, name) VALUES (1, 'a')"); });
    try {
        pool->write([](Connection& db) { db.execute("INSERT INTO item (id, name) VALUES (1, 'b')"); });
        FAIL() << "expected a constraint error";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.kind(), DatabaseError::Kind::constraint);
        EXPECT_EQ(error.resultCode(), 19);            // SQLITE_CONSTRAINT
        // The extended code holds the primary code in its low byte: 1555 = 6 * 256 + 19.
        EXPECT_EQ(error.extendedResultCode(), 1555);  // SQLITE_CONSTRAINT_PRIMARYKEY
    }
}

TEST_F(DatabasePoolTest, ErrorsOfRealFailuresCarryTheirKind)
{
    // Gives nothing when the call succeeds, so a failure that does not happen also fails the
    // comparison. Exceptions of other types pass through and fail the test.
    const auto kindOf = [](const std::function<void()>& failing) -> std::optional<DatabaseError::Kind> {
        try {
            failing();
        } catch (const DatabaseError& error) {
            return error.kind();
        }
        return std::nullopt;
    };

    EXPECT_EQ(kindOf([&] { pool->write([](Connection& db) { db.execute("INSERT INTO item (name) VALUES (NULL)"); }); }),
        DatabaseError::Kind::constraint);
    // Preparing is enough to fail, because SQLite looks up column names when it compiles the
    // statement.
    EXPECT_EQ(kindOf([&] { pool->read([](Connection& db) { db.prepare("SELECT nothing FROM item"); }); }),
        DatabaseError::Kind::other);

    // A second connection that must write while the pool's writer holds the lock, and does not wait.
    {
        Connection other = Connection::open(directory.path() / "test.sqlite");
        // With a timeout, this connection would wait for a lock that its own thread holds until
        // the lambda returns.
        other.execute("PRAGMA busy_timeout = 0");
        // The lambda runs no statement on the pool's connection, so busy is possible only if the
        // pool takes the write lock as the transaction starts.
        pool->write([&](Connection&) {
            EXPECT_EQ(kindOf([&] { other.execute("INSERT INTO other DEFAULT VALUES"); }), DatabaseError::Kind::busy);
        });
    }

    const auto garbage = directory.path() / "garbage.sqlite";
    {
        // The inner scope closes the stream, so all the bytes are in the file before SQLite opens
        // it.
        std::ofstream file(garbage, std::ios::binary);
        file << std::string(4096, 'x');
    }
    // SQLite may open a file without reading its header, so a statement is run as well to make
    // sure the bad content is found.
    EXPECT_EQ(kindOf([&] { Connection::open(garbage).execute("SELECT count(*) FROM sqlite_schema"); }),
        DatabaseError::Kind::corrupt);
}

// The order is: first count, commit by the main thread, second count, all while one read stays
// open.
TEST_F(DatabasePoolTest, ReadSeesOneSnapshotWhileAWriteCommits)
{
    std::promise<void> firstCountTaken;
    std::promise<void> writeCommitted;
    auto reader = std::async(std::launch::async, [&] {
        return pool->read([&](Connection& db) {
            const auto before = testing::tableRows(db, "item");
            // Signalled after the count, not before, because a deferred SQLite transaction fixes
            // its snapshot at its first read.
            firstCountTaken.set_value();
            writeCommitted.get_future().wait();
            return std::pair(before, testing::tableRows(db, "item"));
        });
    });
    firstCountTaken.get_future().wait();
    pool->write([](Connection& db) { db.execute("INSERT INTO item (name) VALUES ('new')"); });
    // Set only once write has returned, so the row is committed by the time the reader counts
    // again.
    writeCommitted.set_value();

    const auto [before, after] = reader.get();
    EXPECT_EQ(before, 0);
    // Still 0 although the row is committed; only the new read below sees it.
    EXPECT_EQ(after, 0);
    EXPECT_EQ(pool->read([](Connection& db) { return testing::tableRows(db, "item"); }), 1);
}

// The writer holds its transaction open until the read is done. If reads waited for writers,
// neither side could go on and the test would hang instead of failing.
TEST_F(DatabasePoolTest, ReadsDoNotWaitForAnOpenWrite)
{
    std::promise<void> writing;
    std::promise<void> readDone;
    auto writer = std::async(std::launch::async, [&] {
        pool->write([&](Connection& db) {
            db.execute("INSERT INTO item (name) VALUES ('pending')");
            writing.set_value();
            readDone.get_future().wait();
        });
    });
    writing.get_future().wait();
    EXPECT_EQ(pool->read([](Connection& db) { return testing::tableRows(db, "item"); }), 0);
    readDone.set_value();
    // Waits for the commit and rethrows anything the writer threw.
    writer.get();
}

TEST_F(DatabasePoolTest, AFileInWriteAheadLogModeIsReadAtOnceAndWrittenFromTheFirstWrite)
{
    // The old pool is closed before the file is opened again, so the new one starts from what is
    // on disk.
    pool.reset();
    pool = DatabasePool::open(directory.path() / "test.sqlite", DatabaseConfiguration{});
    // Comes before any write on purpose: reading must not depend on the writer having been used.
    EXPECT_EQ(pool->read([](Connection& db) { return testing::tableRows(db, "item"); }), 0);
    pool->write([](Connection& db) { db.execute("INSERT INTO item (name) VALUES ('later')"); });
    EXPECT_EQ(pool->read([](Connection& db) { return testing::tableRows(db, "item"); }), 1);
    EXPECT_EQ(pool->read([](Connection& db) { return testing::tableRows(db, "audit"); }), 1);
}

TEST_F(DatabasePoolTest, TheWriteAheadLogStaysBoundedThroughManyWritesWhileReadersRead)
{
    const auto path = directory.path() / "test.sqlite-wal";
    // Opened again, the pool's writer and its checkpoints start with the first write.
    pool.reset();
    pool = DatabasePool::open(directory.path() / "test.sqlite", DatabaseConfiguration{});
    pool->write([](Connection& db) { db.execute("CREATE TABLE bulk (id INTEGER PRIMARY KEY, data BLOB)"); });
    // About 500 pages a write, three times as many pages as the log may hold before a commit
    // checkpoints it, with a read after each write and nothing but the pool's own checkpoints.
    constexpr int rowsPerWrite = 500;
    // Integer division rounds down, so the total can fall short of three times the limit by less
    // than one write.
    constexpr int writes = 3 * DatabasePool::walCheckpointPages / rowsPerWrite;
    std::uintmax_t largest = 0;
    for (int write = 0; write < writes; ++write) {
        pool->write([&](Connection& db) {
            // The recursive query counts from 1 to rowsPerWrite and gives one row for each number.
            // With pages of 4096 bytes, two blobs of 3000 do not fit in one page, so rows and
            // pages are about equal in number.
            db.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                       "INSERT INTO bulk (data) SELECT randomblob(3000) FROM n",
                rowsPerWrite);
        });
        EXPECT_EQ(
            pool->read([](Connection& db) { return testing::tableRows(db, "bulk"); }), (write + 1) * rowsPerWrite);
        // Measured after every write, since the size at the end alone would miss an earlier peak.
        largest = std::max(largest, std::filesystem::file_size(path));
    }
    const std::int64_t pageSize = pool->read([](Connection& db) {
        auto statement = db.prepare("PRAGMA page_size");
        statement.step();
        return statement.columnInt64(0);
    });
    // The log's header, then each page in a frame with a header of its own.
    const auto bound
        = static_cast<std::uintmax_t>(32 + (DatabasePool::walCheckpointPages + 2 * rowsPerWrite) * (pageSize + 24));
    EXPECT_LE(largest, bound);
    // The log must also have outgrown the idle limit; otherwise the upper bound would hold without
    // having been tested.
    EXPECT_GT(largest, static_cast<std::uintmax_t>(DatabasePool::idleCheckpointPages * pageSize));
}

// A nested write would otherwise wait for the very transaction it is called from. Reads are
// refused too, and both raise logic_error because the mistake lies in the calling code.
TEST_F(DatabasePoolTest, NestedAccessOnTheWritingThreadIsRefused)
{
    EXPECT_THROW(pool->write([&](Connection&) { pool->write([](Connection&) {}); }), std::logic_error);
    EXPECT_THROW(pool->write([&](Connection&) { pool->read([](Connection&) {}); }), std::logic_error);
}

// Each test gets a new, empty in-memory database, so no migration counts as applied at the start.
class MigratorTest : public ::testing::Test {
protected:
    std::unique_ptr<DatabasePool> pool = DatabasePool::inMemory(DatabaseConfiguration{});

    std::set<std::string> applied()
    {
        return pool->read([](Connection& db) { return DatabaseMigrator::appliedIdentifiers(db); });
    }
};

TEST_F(MigratorTest, AppliesPendingMigrationsOnceInOrder)
{
    std::vector<std::string> ran;
    DatabaseMigrator migrator;
    migrator.registerMigration({"one", [&](Connection& db) {
                                    ran.push_back("one");
                                    db.execute("CREATE TABLE a (x)");
                                }});
    migrator.registerMigration({"two", [&](Connection& db) {
                                    ran.push_back("two");
                                    db.execute("ALTER TABLE a ADD y");
                                }});
    // The second call finds both identifiers recorded and runs nothing, so ran keeps two entries.
    // Order matters as well: two alters the table that one creates.
    migrator.migrate(*pool);
    migrator.migrate(*pool);
    EXPECT_EQ(ran, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(applied(), (std::set<std::string>{"one", "two"}));
}

TEST_F(MigratorTest, FailingMigrationLeavesNoTraceAndStopsTheRest)
{
    DatabaseMigrator migrator;
    migrator.registerMigration({"one", [](Connection& db) { db.execute("CREATE TABLE a (x)"); }});
    migrator.registerMigration({"two", [](Connection& db) {
                                    // Succeeds before the next statement fails, so there is a real
                                    // change to roll back.
                                    db.execute("ALTER TABLE a ADD y");
                                    db.execute("INSERT INTO missing VALUES (1)");
                                }});
    migrator.registerMigration({"three", [](Connection& db) { db.execute("CREATE TABLE c (x)"); }});
    EXPECT_THROW(migrator.migrate(*pool), DatabaseError);
    // Each migration commits by itself: one stays applied when two fails, and three is never
    // started.
    EXPECT_EQ(applied(), (std::set<std::string>{"one"}));
    pool->read([](Connection& db) {
        EXPECT_FALSE(db.tableExists("c"));
        // Preparing fails because column y is gone, which proves that the ALTER was rolled back
        // too.
        EXPECT_THROW(db.prepare("SELECT y FROM a"), DatabaseError);
    });
}

TEST_F(MigratorTest, ForeignKeysAreCheckedBeforeCommitNotPerStatement)
{
    DatabaseMigrator migrator;
    migrator.registerMigration({"tables", [](Connection& db) {
                                    db.execute("CREATE TABLE p (id INTEGER PRIMARY KEY)");
                                    db.execute("CREATE TABLE c (p_id INTEGER REFERENCES p(id))");
                                    db.execute("INSERT INTO p VALUES (1)");
                                    db.execute("INSERT INTO c VALUES (1)");
                                }});
    // Rebuilding a referenced table is fine while the references hold at the end.
    migrator.registerMigration({"rebuild", [](Connection& db) {
                                    // From here until the insert below, the row in c refers to
                                    // nothing. Enforcement for each statement would stop the
                                    // rebuild, so the references are checked once, before the
                                    // commit.
                                    db.execute("DROP TABLE p");
                                    db.execute("CREATE TABLE p (id INTEGER PRIMARY KEY, name TEXT)");
                                    db.execute("INSERT INTO p (id) VALUES (1)");
                                }});
    // Leaves the row in c without its parent at the end, so the check before the commit must
    // refuse this migration.
    migrator.registerMigration({"break", [](Connection& db) { db.execute("DELETE FROM p"); }});
    try {
        migrator.migrate(*pool);
        FAIL() << "expected a foreign-key violation";
    } catch (const DatabaseError& error) {
        // 787 = 3 * 256 + 19, so this too is a constraint error by its primary code.
        EXPECT_EQ(error.extendedResultCode(), 787);  // SQLITE_CONSTRAINT_FOREIGNKEY
    }
    EXPECT_EQ(applied(), (std::set<std::string>{"tables", "rebuild"}));
    // The row deleted by the refused migration is back, so the check ran while a rollback was
    // still possible.
    EXPECT_EQ(pool->read([](Connection& db) { return testing::tableRows(db, "p"); }), 1);
    // Enforcement is back on for ordinary writes.
    EXPECT_THROW(pool->write([](Connection& db) { db.execute("INSERT INTO c VALUES (42)"); }), DatabaseError);
}

}  // namespace
}  // namespace corvane
