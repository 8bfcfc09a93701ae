/*
 * Checks that readInParts gives each part the state its caller sees, and on which thread the parts
 * run. Each test passes three parts that record what they saw into their own slots, then compares
 * the slots after the call returns. The tests vary whether another reader can share the caller's
 * snapshot, whether a spare reader exists and which part throws.
 */
#include "Database/DatabasePool.h"
#include "Database/ReadInParts.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace corvane {
namespace {

std::int64_t rows(Connection& db)
{
    Statement count = db.prepare("SELECT count(*) FROM item");
    count.step();
    return count.columnInt64(0);
}

class ReadInPartsTest : public ::testing::Test {
protected:
    // Each call opens the same file, so rows written through one pool are there for the next.
    std::unique_ptr<DatabasePool> open(int readers = 5)
    {
        return DatabasePool::open(
            directory.path() / "test.sqlite", DatabaseConfiguration{.maximumReaderCount = readers});
    }

    void SetUp() override
    {
        // The temporary pool is destroyed at the end of this statement; the table and its one row
        // stay in the file.
        open()->write([](Connection& db) {
            db.execute("CREATE TABLE item (id INTEGER PRIMARY KEY)");
            db.execute("INSERT INTO item DEFAULT VALUES");
        });
    }

    testing::TemporaryDirectory directory;
};

TEST_F(ReadInPartsTest, PartsSeeTheCallersSnapshotOnOtherReadersWhereTheyCanShareIt)
{
    // Opened again, the log has had no commit, and SQLite records no snapshot of it: a reader that
    // then finds one commit cannot share the caller's state, and the parts run on the caller.
    struct Case {
        const char* name;
        bool commitAfterOpening;
        bool commitMeanwhile;
        // Whether the second and third parts are expected on threads other than the caller's.
        bool aside;
    };
    for (const Case& test :
        {Case{"a log with commits", true, true, true}, Case{"a log without commits", false, false, true},
            Case{"a log without commits, then one", false, true, false}}) {
        SCOPED_TRACE(test.name);
        auto pool = open();
        if (test.commitAfterOpening) {
            pool->write([](Connection& db) { db.execute("INSERT INTO item DEFAULT VALUES"); });
        }
        std::int64_t before = 0;
        std::vector<std::int64_t> counts(3);
        std::vector<std::thread::id> threads(3);
        pool->read([&](Connection& db) {
            // Counted before the commit below. Rows add up over the cases, so this is 2, then 3,
            // then 3 again.
            before = rows(db);
            if (test.commitMeanwhile) {
                // Joined at once, so the commit is complete while the caller's read is still open
                // and before a part starts.
                std::thread([&] {
                    pool->write([](Connection& writer) { writer.execute("INSERT INTO item DEFAULT VALUES"); });
                }).join();
            }
            std::vector<std::function<void(Connection&)>> parts;
            for (std::size_t part = 0; part < 3; ++part) {
                // The index is captured by value and each part writes its own elements, so the
                // parts need no lock.
                parts.emplace_back([&, part](Connection& reader) {
                    counts[part] = rows(reader);
                    threads[part] = std::this_thread::get_id();
                });
            }
            readInParts(pool.get(), db, parts);
        });
        EXPECT_EQ(counts, std::vector<std::int64_t>(3, before));
        // The first part runs on the caller in each case, even when the others run elsewhere.
        EXPECT_EQ(threads[0], std::this_thread::get_id());
        for (std::size_t part = 1; part < 3; ++part) {
            EXPECT_EQ(threads[part] != std::this_thread::get_id(), test.aside) << part;
        }
        // A new read does see the commit made meanwhile: 4 rows after the last case, where the
        // parts counted 3.
        EXPECT_EQ(pool->read([](Connection& db) { return rows(db); }), before + (test.commitMeanwhile ? 1 : 0));
    }
}

TEST_F(ReadInPartsTest, PartsWithoutAReaderRunOnTheCallerAndAFailureReachesIt)
{
    // The caller holds the pool's one reader.
    auto pool = open(1);
    pool->read([&](Connection& db) {
        std::vector<std::thread::id> threads(3);
        std::vector<std::function<void(Connection&)>> parts;
        for (std::size_t part = 0; part < 3; ++part) {
            parts.emplace_back([&, part](Connection& reader) {
                // With no second reader to be had, the parts must get the caller's own connection
                // instead of waiting for one.
                EXPECT_EQ(&reader, &db);
                threads[part] = std::this_thread::get_id();
            });
        }
        readInParts(pool.get(), db, parts);
        EXPECT_EQ(threads, std::vector<std::thread::id>(3, std::this_thread::get_id()));
    });

    auto spare = open();
    // Each position fails once, so both the caller's part and the others are covered.
    for (std::size_t failing = 0; failing < 3; ++failing) {
        SCOPED_TRACE(failing);
        // Elements are char because std::vector<bool> packs bits, and parts on different threads
        // would then write to the same byte.
        std::vector<char> ran(3, false);
        std::vector<std::function<void(Connection&)>> parts;
        for (std::size_t part = 0; part < 3; ++part) {
            parts.emplace_back([&, part](Connection&) {
                ran[part] = true;
                if (part == failing) {
                    throw std::runtime_error("part failed");
                }
            });
        }
        EXPECT_THROW(spare->read([&](Connection& db) { readInParts(spare.get(), db, parts); }), std::runtime_error);
        // A failing part must not stop the others: all three have run by the time the exception
        // arrives.
        EXPECT_EQ(ran, std::vector<char>(3, true));
    }
}

}  // namespace
}  // namespace corvane
