/*
 * Checks when a pool reruns the fetch of an observation and what it then delivers, against real
 * SQLite files. A typical test registers a fetch through observe, calls waitForObservations so
 * that the first run is over, commits a change, waits again and compares the collected values with
 * the full expected sequence. Comparing sequences exposes a superfluous run as well as a missing
 * one. Deliveries gathers the results under a lock, while Gate and the condition variables in the
 * concurrent tests hold threads at chosen points, so that no test depends on sleeping for a
 * guessed time.
 */
#include "Database/DatabaseError.h"
#include "Database/DatabasePool.h"
#include "TableRows.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace corvane {
namespace {

// How long a test waits for something that must happen before calling it a failure; a
// passing run never waits this long.
constexpr auto patience = std::chrono::seconds(30);

// The schema gives indirect changes a table each: inserting into item fills audit through the
// trigger, and deleting a parent removes its children through the cascade. The file must not hold
// these tables yet, because a plain CREATE TABLE fails on an existing one.
std::unique_ptr<DatabasePool> openPool(const std::filesystem::path& file)
{
    auto pool = DatabasePool::open(file, DatabaseConfiguration{});
    pool->write([](Connection& db) {
        db.execute(R"sql(
            CREATE TABLE item (id INTEGER PRIMARY KEY, name TEXT NOT NULL);
            CREATE TABLE other (id INTEGER PRIMARY KEY);
            CREATE TABLE wide (id INTEGER PRIMARY KEY, extra TEXT);
            CREATE TABLE setting (key TEXT PRIMARY KEY, value_json TEXT NOT NULL) WITHOUT ROWID;
            CREATE TABLE parent (id INTEGER PRIMARY KEY);
            CREATE TABLE child (id INTEGER PRIMARY KEY, parent_id INTEGER REFERENCES parent(id) ON DELETE CASCADE);
            CREATE TABLE audit (item_name TEXT);
            CREATE TRIGGER item_audit AFTER INSERT ON item BEGIN INSERT INTO audit VALUES (new.name); END;
        )sql");
    });
    return pool;
}

// Collects what an observation delivers and lets a test wait for it.
template <class Value>
struct Deliveries {
    // Guards values and errors, which the callbacks change while the test thread reads them.
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Value> values;
    int errors = 0;

    // The callback captures this, so the object must outlive the observation. The tests declare it
    // before the token, which is therefore destroyed first.
    std::function<void(Value)> sink()
    {
        return [this](Value value) {
            std::lock_guard lock(mutex);
            values.push_back(std::move(value));
            arrived.notify_all();
        };
    }
    // Counts the failure and drops the exception, so tests can check how often a run failed but
    // not why.
    std::function<void(std::exception_ptr)> errorSink()
    {
        return [this](std::exception_ptr) {
            std::lock_guard lock(mutex);
            ++errors;
            arrived.notify_all();
        };
    }
    // Returns a copy, so that the caller can compare it after the lock is gone, even if another
    // value arrives meanwhile.
    std::vector<Value> snapshot()
    {
        std::lock_guard lock(mutex);
        return values;
    }
    int errorCount()
    {
        std::lock_guard lock(mutex);
        return errors;
    }
    // The predicate runs with the mutex held. It must look at the vector it is given and not call
    // snapshot(), which would lock the same non-recursive mutex again. A false result means that
    // patience ran out with the condition still unmet.
    bool waitFor(const std::function<bool(const std::vector<Value>&)>& done)
    {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, patience, [&] { return done(values); });
    }
};

// Holds a callback at pass() once armed, until released.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;
    bool entered = false;
    // Never reset, so a gate works once: after release() later calls of pass() go straight
    // through.
    bool released = false;

    void arm()
    {
        std::lock_guard lock(mutex);
        armed = true;
    }
    // An unarmed gate lets callers through, which is how a first run completes before the test
    // arms it. Waiting gives up the mutex so that release() can take it; there is no time limit
    // here, so the run stays until release() is called.
    void pass()
    {
        std::unique_lock lock(mutex);
        if (!armed) {
            return;
        }
        entered = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    }
    bool waitUntilEntered()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, patience, [&] { return entered; });
    }
    void release()
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

class ObservationTest : public ::testing::Test {
protected:
    // Each test gets its own directory and thus an empty database, so counts start from zero.
    void SetUp() override { pool = openPool(directory.path() / "test.sqlite"); }

    // The fetch copies the table name because it runs again long after this call has returned,
    // when the referenced string may be gone. The observed value is a row count, so a change that
    // keeps the number of rows shows up as a repeated value.
    ObservationToken observeCount(const std::string& table, Deliveries<std::int64_t>& deliveries)
    {
        return pool->observe<std::int64_t>([table](Connection& db) { return testing::tableRows(db, table); },
            deliveries.sink(), deliveries.errorSink());
    }

    // Declared before the pool, so the pool is destroyed first, while the directory that holds its
    // file still exists.
    testing::TemporaryDirectory directory;
    std::unique_ptr<DatabasePool> pool;
};

TEST_F(ObservationTest, RerunsOnlyAfterCommitsToItsTables)
{
    Deliveries<std::int64_t> items;
    auto token = observeCount("item", items);
    pool->waitForObservations();
    EXPECT_EQ(items.snapshot(), (std::vector<std::int64_t>{0}));

    // A needless rerun would deliver a second 0 and make the sequence {0, 0}.
    pool->write([](Connection& db) { db.execute("INSERT INTO other DEFAULT VALUES"); });
    pool->waitForObservations();
    EXPECT_EQ(items.snapshot(), (std::vector<std::int64_t>{0}));

    // The exception leaves the callback after the insert, so write rolls the row back and passes
    // the exception on. Nothing was committed, so no run may follow.
    EXPECT_THROW(pool->write([](Connection& db) {
        db.execute("INSERT INTO item (name) VALUES ('rolled back')");
        throw std::runtime_error("abandon");
    }),
        std::runtime_error);
    pool->waitForObservations();
    EXPECT_EQ(items.snapshot(), (std::vector<std::int64_t>{0}));

    pool->write([](Connection& db) { db.execute("INSERT INTO item (name) VALUES ('seen')"); });
    pool->waitForObservations();
    EXPECT_EQ(items.snapshot(), (std::vector<std::int64_t>{0, 1}));

    // The table holds two rows after the next insert, so an observation that survived the cancel
    // would append a 2.
    token.cancel();
    pool->write([](Connection& db) { db.execute("INSERT INTO item (name) VALUES ('after cancel')"); });
    pool->waitForObservations();
    EXPECT_EQ(items.snapshot(), (std::vector<std::int64_t>{0, 1}));
}

TEST_F(ObservationTest, SeesWithoutRowidTablesTriggersAndCascades)
{
    // Done before observing, so that the child count starts at 1 and the cascade can bring it down
    // to 0.
    pool->write([](Connection& db) {
        db.execute("INSERT INTO parent (id) VALUES (1)");
        db.execute("INSERT INTO child (parent_id) VALUES (1)");
    });
    Deliveries<std::int64_t> settings;
    Deliveries<std::int64_t> audits;
    Deliveries<std::int64_t> children;
    auto settingToken = observeCount("setting", settings);
    auto auditToken = observeCount("audit", audits);
    auto childToken = observeCount("child", children);
    pool->waitForObservations();

    // One transaction changes three observed tables, but the statements name only setting among
    // them: audit changes through the trigger and child through the cascade. One run each is
    // expected, not one per statement.
    pool->write([](Connection& db) {
        db.execute("INSERT INTO setting (key, value_json) VALUES ('a', '1')");
        db.execute("INSERT INTO item (name) VALUES ('audited')");
        db.execute("DELETE FROM parent");
    });
    pool->waitForObservations();
    EXPECT_EQ(settings.snapshot(), (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(audits.snapshot(), (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(children.snapshot(), (std::vector<std::int64_t>{1, 0}));

    // The update leaves the count at 1, yet a second 1 must arrive: a rerun is delivered even if
    // its value equals the last one.
    pool->write([](Connection& db) { db.execute("UPDATE setting SET value_json = '2' WHERE key = 'a'"); });
    pool->waitForObservations();
    EXPECT_EQ(settings.snapshot(), (std::vector<std::int64_t>{0, 1, 1}));
}

TEST_F(ObservationTest, FailedFetchGoesToTheErrorHandler)
{
    Deliveries<std::int64_t> values;
    // Registering succeeds although the table does not exist; the failure comes from the run and
    // reaches the error callback instead of the caller.
    auto token = observeCount("missing_table", values);
    pool->waitForObservations();
    EXPECT_EQ(values.errorCount(), 1);
    EXPECT_TRUE(values.snapshot().empty());
}

// A first run that fails must not leave the observation deaf: it runs again after a later
// commit, the one that touches what it read so far or, when it read nothing, any commit.
TEST_F(ObservationTest, ObservationWhoseFirstRunFailedRunsAgain)
{
    struct Case {
        const char* name;
        // Called with the run's number, from 1; throws to fail the run.
        std::function<std::int64_t(Connection&, int)> fetch;
        // Left empty when the delivery itself should succeed; otherwise called with the delivery's
        // number, from 1.
        std::function<void(int)> beforeDelivery;
        const char* laterWrite;
        std::vector<std::int64_t> expected;
    };
    const std::vector<Case> cases = {
        {"fetch throws before reading anything",
            [](Connection& db, int run) {
                // Nothing has been read when this throws, so no table is known to wait for. The
                // later write therefore goes to the unrelated table other, and the rerun delivers
                // item's count of 0.
                if (run == 1) {
                    throw std::runtime_error("transient");
                }
                return testing::tableRows(db, "item");
            },
            {}, "INSERT INTO other DEFAULT VALUES", {0}},
        {"fetch throws after reading its table",
            [](Connection& db, int run) {
                // Reading before the throw matters: the failed run has already touched item, so a
                // commit to item must wake it and deliver 1.
                const auto items = testing::tableRows(db, "item");
                if (run == 1) {
                    throw std::runtime_error("transient");
                }
                return items;
            },
            {}, "INSERT INTO item (name) VALUES ('x')", {1}},
        {"first delivery throws", [](Connection& db, int) { return testing::tableRows(db, "item"); },
            [](int run) {
                // Here the fetch succeeds and the consumer fails. The 0 of the first run is lost,
                // so the first collected value is the 1 of the second run.
                if (run == 1) {
                    throw std::runtime_error("view not ready");
                }
            },
            "INSERT INTO item (name) VALUES ('x')", {1}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        testing::TemporaryDirectory folder;
        auto casePool = openPool(folder.path() / "case.sqlite");
        Deliveries<std::int64_t> values;
        std::atomic<int> fetches = 0;
        std::atomic<int> deliveries = 0;
        // Incrementing before the call numbers the runs from 1. The counter belongs to this case,
        // so each case fails exactly on its own first run.
        auto token = casePool->observe<std::int64_t>([&](Connection& db) { return test.fetch(db, ++fetches); },
            [&](std::int64_t value) {
                // The hook runs ahead of the sink, so a throw keeps the value out of the collected
                // ones.
                if (test.beforeDelivery) {
                    test.beforeDelivery(++deliveries);
                }
                values.sink()(value);
            },
            values.errorSink());
        casePool->waitForObservations();
        EXPECT_EQ(values.errorCount(), 1);
        EXPECT_TRUE(values.snapshot().empty());

        casePool->write([&](Connection& db) { db.execute(test.laterWrite); });
        casePool->waitForObservations();
        EXPECT_EQ(values.snapshot(), test.expected);
        // Still one error: the second run went through without failing again.
        EXPECT_EQ(values.errorCount(), 1);
    }
}

TEST_F(ObservationTest, ObservationOfAMissingTableFollowsItOnceCreated)
{
    Deliveries<std::int64_t> values;
    auto token = observeCount("later", values);
    pool->waitForObservations();
    ASSERT_EQ(values.errorCount(), 1);

    // Creating the table must wake the failed observation, which now delivers 0. The wait before
    // the insert keeps the two commits apart; without it one run could cover both and deliver just
    // 1.
    pool->write([](Connection& db) { db.execute("CREATE TABLE later (id INTEGER PRIMARY KEY)"); });
    pool->waitForObservations();
    pool->write([](Connection& db) { db.execute("INSERT INTO later DEFAULT VALUES"); });
    pool->waitForObservations();
    EXPECT_EQ(values.snapshot(), (std::vector<std::int64_t>{0, 1}));
}

// Schema changes, a write without a transaction that fails after committing, and a restore
// through the backup API all change what an observation would read.
TEST_F(ObservationTest, EveryCommittedChangeReachesTheObservationsOfItsTables)
{
    struct Case {
        const char* name;
        const char* table;
        std::function<void(DatabasePool&, const std::filesystem::path&)> change;
        // Compared as the second value after the initial 0, so an expected 0 means the sequence
        // {0, 0}.
        std::optional<std::int64_t> expectedValue;  // nothing: the run must fail
    };
    const std::vector<Case> cases = {
        {"add a column", "item",
            [](DatabasePool& pool, const auto&) {
                // No row changes, but the table's definition does, and that alone must cause a
                // run.
                pool.write([](Connection& db) { db.execute("ALTER TABLE item ADD COLUMN note TEXT"); });
            },
            0},
        {"drop a column", "wide",
            [](DatabasePool& pool, const auto&) {
                pool.write([](Connection& db) { db.execute("ALTER TABLE wide DROP COLUMN extra"); });
            },
            0},
        {"rename a column", "wide",
            [](DatabasePool& pool, const auto&) {
                pool.write([](Connection& db) { db.execute("ALTER TABLE wide RENAME COLUMN extra TO more"); });
            },
            0},
        {"rename the table", "other",
            [](DatabasePool& pool, const auto&) {
                // The fetch keeps asking for the old name, so its rerun fails and raises the error
                // count.
                pool.write([](Connection& db) { db.execute("ALTER TABLE other RENAME TO renamed"); });
            },
            std::nullopt},
        {"drop the table", "other",
            [](DatabasePool& pool, const auto&) { pool.write([](Connection& db) { db.execute("DROP TABLE other"); }); },
            std::nullopt},
        {"write without a transaction that throws after a statement", "item",
            [](DatabasePool& pool, const auto&) {
                // Without a surrounding transaction the insert commits on its own, and the later
                // exception cannot undo it. The observation must hear of it although the call as a
                // whole failed.
                EXPECT_THROW(pool.writeWithoutTransaction([](Connection& db) {
                    db.execute("INSERT INTO item (name) VALUES ('committed')");
                    throw std::runtime_error("later step failed");
                }),
                    std::runtime_error);
            },
            1},
        {"restore through the backup API", "item",
            [](DatabasePool& pool, const std::filesystem::path& folder) {
                {
                    // The inner scope destroys this pool before the file is opened again as a
                    // plain connection.
                    auto source = openPool(folder / "source.sqlite");
                    source->write(
                        [](Connection& db) { db.execute("INSERT INTO item (name) VALUES ('a'), ('b'), ('c')"); });
                }
                Connection source = Connection::open(folder / "source.sqlite");
                // The backup replaces the content of the pool's database without running an INSERT
                // on it, taking item from 0 to 3 rows. It runs outside a transaction because
                // SQLite refuses a backup into a connection that has one open.
                pool.writeWithoutTransaction([&](Connection& writer) { source.backup(writer); });
            },
            3},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        testing::TemporaryDirectory folder;
        auto casePool = openPool(folder.path() / "case.sqlite");
        Deliveries<std::int64_t> values;
        const std::string table = test.table;
        auto token = casePool->observe<std::int64_t>(
            [&](Connection& db) { return testing::tableRows(db, table); }, values.sink(), values.errorSink());
        casePool->waitForObservations();

        test.change(*casePool, folder.path());
        casePool->waitForObservations();
        if (test.expectedValue) {
            EXPECT_EQ(values.snapshot(), (std::vector<std::int64_t>{0, *test.expectedValue}));
            EXPECT_EQ(values.errorCount(), 0);
        } else {
            EXPECT_EQ(values.snapshot(), (std::vector<std::int64_t>{0}));
            EXPECT_EQ(values.errorCount(), 1);
        }
    }
}

TEST_F(ObservationTest, WritesUndoneByARollbackToASavepointWakeNobody)
{
    struct Case {
        const char* name;
        const char* script;
        // Runs the script outside a transaction, so that its first SAVEPOINT opens one itself and
        // the matching RELEASE commits it.
        bool withoutTransaction;
        bool itemsRerun;
        bool othersRerun;
    };
    // ROLLBACK TO undoes the changes but keeps the savepoint, hence the RELEASE after it. In the
    // second case, releasing b hands the item row to a, and rolling back a drops both rows, so
    // neither observation runs. In the third, only b is rolled back: the item row goes, the row in
    // other stays, and just that observation runs.
    const std::vector<Case> cases = {
        {"rolled back, then released",
            "SAVEPOINT s; INSERT INTO item (name) VALUES ('x'); ROLLBACK TO s; RELEASE s;"
            "INSERT INTO other DEFAULT VALUES;",
            false, false, true},
        {"inner release folds into the outer savepoint that is rolled back",
            "SAVEPOINT a; INSERT INTO other DEFAULT VALUES; SAVEPOINT b; INSERT INTO item (name) VALUES ('x');"
            "RELEASE b; ROLLBACK TO a; RELEASE a;",
            false, false, false},
        {"rollback of the inner savepoint only",
            "SAVEPOINT a; INSERT INTO other DEFAULT VALUES; SAVEPOINT b; INSERT INTO item (name) VALUES ('x');"
            "ROLLBACK TO b; RELEASE a;",
            false, false, true},
        {"released savepoint", "SAVEPOINT a; INSERT INTO item (name) VALUES ('x'); RELEASE a;", false, true, false},
        {"written again after the rollback",
            "SAVEPOINT a; INSERT INTO item (name) VALUES ('x'); ROLLBACK TO a; INSERT INTO item (name) VALUES ('y');"
            "RELEASE a;",
            false, true, false},
        {"names compare without case",
            "SAVEPOINT Mixed; INSERT INTO item (name) VALUES ('x'); ROLLBACK TO mixed; RELEASE MIXED;", false, false,
            false},
        {"savepoint as the outer transaction",
            "SAVEPOINT a; INSERT INTO item (name) VALUES ('x'); ROLLBACK TO a; RELEASE a;"
            "INSERT INTO other DEFAULT VALUES;",
            true, false, true},
    };
    Deliveries<std::int64_t> items;
    Deliveries<std::int64_t> others;
    auto itemToken = observeCount("item", items);
    auto otherToken = observeCount("other", others);
    pool->waitForObservations();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The cases share one database and its rows add up, so the number of deliveries is
        // compared with the number before the script, not the values.
        const auto itemsBefore = items.snapshot().size();
        const auto othersBefore = others.snapshot().size();
        auto body = [&](Connection& db) { db.execute(test.script); };
        if (test.withoutTransaction) {
            pool->writeWithoutTransaction(body);
        } else {
            pool->write(body);
        }
        pool->waitForObservations();
        EXPECT_EQ(items.snapshot().size(), itemsBefore + (test.itemsRerun ? 1 : 0));
        EXPECT_EQ(others.snapshot().size(), othersBefore + (test.othersRerun ? 1 : 0));
    }
}

// A waiter must learn that a queued observation was cancelled; nothing else may come along to
// wake it. The race is narrow, so it is tried many times.
TEST_F(ObservationTest, CancellingAQueuedObservationReleasesWaiters)
{
    Deliveries<std::int64_t> items;
    std::mutex mutex;
    std::condition_variable signal;
    // round, finishedRound and stop are guarded by mutex; waiting is atomic because the main
    // thread polls it without the lock.
    int round = 0;
    int finishedRound = 0;
    bool stop = false;
    std::atomic<int> waiting = 0;
    std::thread waiter([&] {
        std::unique_lock lock(mutex);
        for (int seen = 0;;) {
            // seen starts at 0 and rounds at 1, so the thread sleeps until the first round is
            // announced and then handles each round once.
            signal.wait(lock, [&] { return stop || round != seen; });
            if (stop) {
                return;
            }
            seen = round;
            // The lock must be free during waitForObservations; otherwise the main thread could
            // not take it to wait for this round with a time limit.
            lock.unlock();
            // Set right before the blocking call, so that the cancel lands as close to it as
            // possible.
            waiting = seen;
            pool->waitForObservations();
            lock.lock();
            finishedRound = seen;
            signal.notify_all();
        }
    });

    for (int i = 1; i <= 1000 && !HasFailure(); ++i) {
        auto token = observeCount("item", items);
        {
            std::lock_guard lock(mutex);
            round = i;
            signal.notify_all();
        }
        // Yields instead of sleeping on a condition variable, to react quickly while the
        // observation may still be queued.
        while (waiting != i) {
            std::this_thread::yield();
        }
        token.cancel();
        std::unique_lock lock(mutex);
        // The next round starts after this one has finished, so a late wakeup from a later
        // registration cannot hide a missed one.
        if (!signal.wait_for(lock, patience, [&] { return finishedRound == i; })) {
            ADD_FAILURE() << "waitForObservations still blocked in round " << i;
            // The waiter cannot be joined; end here rather than hang.
            std::abort();
        }
    }
    {
        std::lock_guard lock(mutex);
        stop = true;
        signal.notify_all();
    }
    waiter.join();
}

// A writer that keeps committing must not keep a waiter waiting: it waits for the runs that
// commits before the call caused, not for the ones after.
TEST_F(ObservationTest, WaitingIgnoresRunsCausedByLaterCommits)
{
    std::mutex mutex;
    std::condition_variable committed;
    int commits = 0;
    bool writerDone = false;
    std::atomic<bool> stop = false;
    // Bounds the test: if the wait did depend on the writer, it would end after 1000 commits with
    // writerDone set, and the test would fail instead of hanging.
    constexpr int commitCap = 1000;

    // Every run lasts until the next commit, so a commit always falls inside a run and the
    // observation is queued again each time.
    Deliveries<std::int64_t> items;
    auto token = pool->observe<std::int64_t>(
        [&](Connection& db) {
            const auto items = testing::tableRows(db, "item");
            std::unique_lock lock(mutex);
            // Taken after the count was read, so the run lasts until a commit is announced after
            // this point. writerDone ends the run when no further commit will come.
            const int seen = commits;
            committed.wait(lock, [&] { return commits > seen || writerDone; });
            return items;
        },
        items.sink());

    // The first run also waits for a commit, so the writer must be running before the test waits
    // for observations.
    std::thread writer([&] {
        for (int i = 0; i < commitCap && !stop; ++i) {
            pool->write([](Connection& db) { db.execute("INSERT INTO item (name) VALUES ('x')"); });
            std::lock_guard lock(mutex);
            ++commits;
            committed.notify_all();
        }
        std::lock_guard lock(mutex);
        writerDone = true;
        committed.notify_all();
    });
    pool->waitForObservations();
    bool finishedFirst = false;
    {
        // Read before stop is set, so writerDone can be true here only if the writer made all its
        // commits during the wait.
        std::lock_guard lock(mutex);
        finishedFirst = writerDone;
    }
    stop = true;
    writer.join();
    // With the writer joined, this wait covers the last commit, so the last delivered value must
    // equal the count in the database.
    pool->waitForObservations();
    EXPECT_FALSE(finishedFirst) << "the wait lasted as long as the writer";
    EXPECT_EQ(items.snapshot().back(), pool->read([](Connection& db) { return testing::tableRows(db, "item"); }));
}

TEST_F(ObservationTest, SlowObservationDoesNotHoldBackTheOthers)
{
    Gate gate;
    Deliveries<std::int64_t> slow;
    Deliveries<std::int64_t> fast;
    auto slowToken = pool->observe<std::int64_t>(
        [&](Connection& db) {
            gate.pass();
            return testing::tableRows(db, "item");
        },
        slow.sink());
    auto fastToken = observeCount("item", fast);
    // Both first runs pass the unarmed gate and deliver 0, so the next commit is what sends the
    // slow run into it.
    pool->waitForObservations();

    gate.arm();
    pool->write([](Connection& db) { db.execute("INSERT INTO item (name) VALUES ('x')"); });
    ASSERT_TRUE(gate.waitUntilEntered());
    // Checked while the slow run is still held. The gate opens before the result is asserted and
    // before waitForObservations, which would otherwise wait for the held run.
    const bool fastDelivered = fast.waitFor([](const auto& values) { return values.size() == 2; });
    gate.release();
    EXPECT_TRUE(fastDelivered) << "the fast observation waited behind the slow one";
    pool->waitForObservations();
    EXPECT_EQ(slow.snapshot(), (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(fast.snapshot(), (std::vector<std::int64_t>{0, 1}));
}

// Values of one observation never go backwards, however many writers commit at once, and the
// last one is the final state.
TEST_F(ObservationTest, EachObservationDeliversInCommitOrderUnderConcurrentWriters)
{
    // Held by pointer because the callbacks keep the address of each Deliveries, which contains a
    // mutex and cannot be moved when the vector grows.
    std::vector<std::unique_ptr<Deliveries<std::int64_t>>> deliveries;
    std::vector<ObservationToken> tokens;
    for (int i = 0; i < 4; ++i) {
        deliveries.push_back(std::make_unique<Deliveries<std::int64_t>>());
        // Two observations follow item and two follow audit, which gains one row per item through
        // the trigger. Both tables end at 4 writers times 25 inserts, 100 rows.
        tokens.push_back(observeCount(i % 2 == 0 ? "item" : "audit", *deliveries.back()));
    }
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                pool->write([](Connection& db) { db.execute("INSERT INTO item (name) VALUES ('x')"); });
            }
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }
    pool->waitForObservations();
    for (auto& delivered : deliveries) {
        const auto values = delivered->snapshot();
        ASSERT_FALSE(values.empty());
        // Equal neighbours are allowed and the number of values is not checked, since one run may
        // cover several commits.
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
        EXPECT_EQ(values.back(), 100);
    }
}

}  // namespace
}  // namespace corvane
