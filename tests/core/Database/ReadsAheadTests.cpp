/*
 * Checks, on a real database file, when ReadsAhead lets a background read start and how
 * DatabasePool lends a reader to such a read. Each test fills the file through one pool and then
 * opens a second pool on it. The background work runs on other threads and reports through shared
 * locals, so the tests use a condition variable or promises to fix the order of events before they
 * look at the results.
 */
#include "Database/DatabasePool.h"
#include "Database/ReadsAhead.h"
#include "PageCache.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono_literals;

class ReadsAheadTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return directory.path() / "test.sqlite"; }

    // A table of some thousand pages, written out and closed.
    void fill()
    {
        auto pool = DatabasePool::open(file(), DatabaseConfiguration{});
        pool->write([](Connection& db) {
            db.execute("CREATE TABLE item (id INTEGER PRIMARY KEY, data BLOB)");
            // The recursive query counts from 1 to 4000, and the empty table hands out ids in the
            // same range. Splitting at id 2000 therefore gives two halves of 2000 rows each, about
            // 2 MB apiece.
            db.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
                       "INSERT INTO item (data) SELECT randomblob(1000) FROM n");
        });
    }

    testing::TemporaryDirectory directory;
};

struct Ran {
    std::thread::id thread;
    sqlite3* connection;
    std::int64_t rows;
};

TEST_F(ReadsAheadTest, ReadsStartOnlyOnceTheCallersThreadHasWaitedForTheDiskAndRunOnReadersOfTheirOwn)
{
    fill();
    // The pages just written by fill() would otherwise still be in memory, and the caller's query
    // would not have to wait for the disk.
    testing::dropFromPageCache(file());
    auto pool = DatabasePool::open(file(), DatabaseConfiguration{});
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Ran> ran;
    const auto bothRan = [&] { return ran.size() >= 2; };
    const auto record = [&](Connection& reader, std::stop_token) {
        Statement count = reader.prepare("SELECT count(*) FROM item WHERE id > 2000");
        count.step();
        // The count is finished before the lock is taken, so the two reads overlap in the database
        // and only the bookkeeping is serialised.
        std::unique_lock lock(mutex);
        ran.push_back({std::this_thread::get_id(), reader.handle(), count.columnInt64(0)});
        changed.notify_all();
        // Both at once, each on a reader of its own.
        changed.wait_for(lock, 10s, bothRan);
    };
    sqlite3* own = nullptr;
    pool->read([&](Connection& db) {
        own = db.handle();
        ReadsAhead ahead(pool.get());
        // Nothing read yet: a read ahead would find every page where the caller's does.
        ahead.start(record);
        Statement first = db.prepare("SELECT count(*) FROM item WHERE id <= 2000");
        first.step();
        // Both starts follow a query that had to fetch its pages from disk, so these two are the
        // ones expected to run. Had the earlier start run as well, the size check below could find
        // a third entry.
        ahead.start(record);
        ahead.start(record);
        // Before the read ends, which asks a read still waiting for a reader to stop.
        std::unique_lock lock(mutex);
        // Waiting releases the mutex, which lets the reads add their entries. After ten seconds
        // the test goes on and fails on the size instead of hanging.
        changed.wait_for(lock, 10s, bothRan);
    });
    ASSERT_EQ(ran.size(), 2u);
    for (const Ran& read : ran) {
        EXPECT_NE(read.thread, std::this_thread::get_id());
        EXPECT_NE(read.connection, own);
        EXPECT_EQ(read.rows, 2000);
    }
    EXPECT_NE(ran[0].connection, ran[1].connection);

    // With the pages in the cache, nothing reads ahead.
    ran.clear();
    pool->read([&](Connection& db) {
        ReadsAhead ahead(pool.get());
        Statement all = db.prepare("SELECT count(*) FROM item");
        all.step();
        ahead.start(record);
    });
    EXPECT_TRUE(ran.empty());
}

TEST_F(ReadsAheadTest, AReadWaitsForAReaderOnlyUntilItIsToStop)
{
    fill();
    // With a single reader allowed, the holder's read occupies the only one and readAside has to
    // wait.
    auto pool = DatabasePool::open(file(), DatabaseConfiguration{.maximumReaderCount = 1});
    std::promise<void> lent;
    std::promise<void> giveBack;
    auto holder = std::async(std::launch::async, [&] {
        pool->read([&](Connection&) {
            lent.set_value();
            giveBack.get_future().wait();
        });
    });
    // Without this wait, readAside could get the reader before the holder does and run its body.
    lent.get_future().wait();

    std::stop_source stop;
    bool ran = false;
    auto waiting = std::async(
        std::launch::async, [&] { return pool->readAside([&](Connection&) { ran = true; }, stop.get_token()); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    stop.request_stop();
    // False means that the stop came before a reader was lent; the body is then not run.
    EXPECT_FALSE(waiting.get());
    EXPECT_FALSE(ran);

    giveBack.set_value();
    // Once the holder's read has ended, its reader can be lent again. The default stop token
    // passed below can never be stopped, so that call waits as long as it must.
    holder.get();
    std::int64_t rows = 0;
    EXPECT_TRUE(pool->readAside(
        [&](Connection& db) {
            Statement count = db.prepare("SELECT count(*) FROM item");
            count.step();
            rows = count.columnInt64(0);
        },
        std::stop_token()));
    EXPECT_EQ(rows, 4000);
}

}  // namespace
}  // namespace corvane
