/*
 * Tests three helpers below the app model: the work queue, the sorting of open errors into reasons
 * for the user, and the live query that repeats its read. The queue tests use a single thread, so
 * the order and the end of tasks can be checked exactly. The query tests run against an in-memory
 * database, switch the read between failing and working, and move a manual clock to reach the
 * retry.
 */
#include "App/DatabaseFailure.h"
#include "App/ObservedRead.h"
#include "App/WorkQueue.h"
#include "Database/Connection.h"
#include "Database/DatabaseError.h"
#include "Database/DatabaseOpenError.h"
#include "Database/Statement.h"
#include "ManualClock.h"
#include "QtEventLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <memory>
#include <stdexcept>
#include <vector>

namespace corvane::testing {
namespace {

using namespace std::chrono_literals;
using Phase = Observation::Phase;
using Reason = DatabaseFailure::Reason;

// The vector needs no lock: the one worker is the only writer, and it is read after finish(). From
// then on post() refuses tasks and returns false.
TEST(WorkQueueTest, OneThreadRunsTasksInOrderAndFinishRunsWhatIsQueued)
{
    WorkQueue queue("test", 1);
    std::vector<int> order;
    for (int index = 0; index < 200; ++index) {
        queue.post([&order, index](std::stop_token) { order.push_back(index); });
    }
    queue.finish();
    ASSERT_EQ(order.size(), 200u);
    for (int index = 0; index < 200; ++index) {
        EXPECT_EQ(order[static_cast<std::size_t>(index)], index);
    }
    EXPECT_FALSE(queue.post([](std::stop_token) {}));
}

TEST(WorkQueueTest, CancelStopsTheRunningTaskAndDropsTheQueuedOnes)
{
    WorkQueue queue("test", 1);
    std::latch started(1);
    std::atomic<bool> stopped = false;
    std::atomic<bool> ranLater = false;
    // The condition is never true, so only a stop request ends this wait.
    queue.post([&](std::stop_token stop) {
        started.count_down();
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        wake.wait(lock, stop, [] { return false; });
        stopped = stop.stop_requested();
    });
    queue.post([&](std::stop_token) { ranLater = true; });
    // Without this, cancel() could come before the first task runs and drop it as a queued one.
    started.wait();
    queue.cancel();
    // Read right after cancel(), so cancel() must not return before the running task has ended.
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(ranLater);
}

// An exception that left the worker thread would end the program; the queue has to catch it and go
// on with the next task.
TEST(WorkQueueTest, FailingTaskDoesNotStopTheQueue)
{
    WorkQueue queue("test", 1);
    bool ran = false;
    queue.post([](std::stop_token) { throw std::runtime_error("boom"); });
    queue.post([&](std::stop_token) { ran = true; });
    queue.waitUntilIdle();
    EXPECT_TRUE(ran);
}

TEST(DatabaseFailureTest, ClassifiesEveryOpenError)
{
    struct Case {
        std::exception_ptr error;
        Reason reason;
    };
    // The second corrupt case carries an extended code: 267 is 256 + 11, so it belongs to primary
    // code 11. The last case throws an int, which is no std::exception, and must still give a
    // non-empty description.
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

class LiveQueryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureApplication(); }

    // The read captures the fixture, so a query must not outlive it; the tests keep their queries
    // in local variables.
    std::unique_ptr<LiveQuery<std::int64_t>> countAccounts()
    {
        return observedRead<std::int64_t>(
            database,
            [this](Connection& db) -> std::int64_t {
                Statement statement = db.prepare("SELECT COUNT(*) FROM account");
                statement.step();
                // Looked at on every run, so a test can make the same query fail and recover.
                if (failing) {
                    throw std::runtime_error("disk I/O error");
                }
                return statement.columnInt64(0);
            },
            clock, "testet");
    }

    void addAccount()
    {
        database->writer().write([&](Connection& db) {
            // The number keeps the addresses distinct.
            db.execute("INSERT INTO account (kind, email, color, created_at) VALUES ('imap', ?, 'teal', "
                       "'2025-01-01 00:00:00.000')",
                "a" + std::to_string(++accounts) + "@example.com");
        });
    }

    std::shared_ptr<AppDatabase> database = AppDatabase::inMemory();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // Atomic because the test changes it while reads may run on another thread.
    std::atomic<bool> failing = false;
    int accounts = 0;
};

TEST_F(LiveQueryTest, FailedReadIsAFailureNotAnEmptyValueAndIsTriedAgainOnTheNextCommit)
{
    addAccount();
    auto query = countAccounts();
    ASSERT_TRUE(processEventsUntil([&] { return query->phase() == Phase::ready; }));
    EXPECT_EQ(query->value(), 1);

    // Set before the commit, so the read that this commit causes is the one that fails.
    failing = true;
    addAccount();
    ASSERT_TRUE(processEventsUntil([&] { return query->phase() == Phase::failed; }));
    EXPECT_EQ(query->failure(), "disk I/O error");
    EXPECT_EQ(query->value(), 1) << "the last good value stays";

    failing = false;
    addAccount();
    ASSERT_TRUE(processEventsUntil([&] { return query->phase() == Phase::ready; }));
    // The account added during the failure was stored all the same: 1 before it, 1 during it and 1
    // after it make 3.
    EXPECT_EQ(query->value(), 3);
}

TEST_F(LiveQueryTest, FailedReadIsTriedAgainAfterTheDelayWithoutACommit)
{
    failing = true;
    auto query = countAccounts();
    ASSERT_TRUE(processEventsUntil([&] { return query->phase() == Phase::failed; }));
    // There was no successful read yet, so there is no older value to keep.
    EXPECT_EQ(query->value(), std::nullopt);

    failing = false;
    // The retry must be waiting on the clock before the clock moves, or its delay would start too
    // late.
    ASSERT_TRUE(clock->waitForWaiters(1));
    // One second short of the delay, so the query must still be failed. The next second completes
    // it.
    clock->advance(Observation::retryDelay - 1s);
    processPendingEvents();
    EXPECT_EQ(query->phase(), Phase::failed);
    clock->advance(1s);
    ASSERT_TRUE(processEventsUntil([&] { return query->phase() == Phase::ready; }));
    EXPECT_EQ(query->value(), 0);
}

TEST_F(LiveQueryTest, QueryDestroyedWithDeliveriesUnderWayReceivesNothing)
{
    for (int round = 0; round < 20; ++round) {
        auto query = countAccounts();
        addAccount();
        // Destroys the query while its first read or the one caused by the commit may still be on
        // its way. Twenty rounds give different timings a chance.
        query.reset();
        processPendingEvents();
    }
    // A delivery that reached a destroyed query would have crashed by now.
    auto query = countAccounts();
    ASSERT_TRUE(processEventsUntil([&] { return query->phase() == Phase::ready; }));
    // One account per round; the destroyed queries did not disturb the commits or a new query.
    EXPECT_EQ(query->value(), 20);
}

}  // namespace
}  // namespace corvane::testing
