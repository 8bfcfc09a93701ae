#include "Providers/Graph/GraphDeltaPager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>

namespace corvane {
namespace {

// More pages than any of these passes reads.
constexpr std::size_t noCap = 100'000;

// Page `index` of `count`, with one message named after it; the last carries the delta link.
GraphDeltaPage page(int index, int count)
{
    GraphDeltaPage page;
    page.messages.push_back(GraphMessage{.id = "m" + std::to_string(index)});
    if (index + 1 < count) {
        page.nextLink = std::to_string(index + 1);
    } else {
        page.deltaLink = "delta";
    }
    return page;
}

std::vector<std::string> takeAllIds(GraphDeltaPager& pager, int* takes = nullptr)
{
    std::vector<std::string> ids;
    for (auto pages = pager.take(); !pages.empty(); pages = pager.take()) {
        if (takes) {
            ++*takes;
        }
        for (const GraphDeltaPage& taken : pages) {
            ids.push_back(taken.messages.front().id);
        }
    }
    return ids;
}

TEST(GraphDeltaPagerTests, handsOverEveryPageInOrderAndStopsAtTheLast)
{
    GraphDeltaPager pager(page(0, 25), [](const std::string& link) { return page(std::stoi(link), 25); }, 3, noCap);
    const std::vector<std::string> ids = takeAllIds(pager);
    ASSERT_EQ(ids.size(), 25u);
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(ids[i], "m" + std::to_string(i));
    }
    EXPECT_TRUE(pager.take().empty());
}

TEST(GraphDeltaPagerTests, aSinglePageNeedsNoFetch)
{
    GraphDeltaPager pager(page(0, 1), [](const std::string&) -> GraphDeltaPage { throw std::logic_error("fetched"); }, 3, noCap);
    EXPECT_EQ(takeAllIds(pager), std::vector<std::string>{"m0"});
}

TEST(GraphDeltaPagerTests, pagesThatArrivedDuringASlowWriteComeInOneTake)
{
    std::latch firstTaken(1);
    std::atomic<int> fetched = 0;
    GraphDeltaPager pager(page(0, 5), [&](const std::string& link) {
        firstTaken.wait();
        ++fetched;
        return page(std::stoi(link), 5);
    }, 10, noCap);
    EXPECT_EQ(pager.take().size(), 1u);
    firstTaken.count_down();
    // The "write" of the first page lasts until the fetcher is through; each fetch starts after the
    // page before it was queued, so at least three wait now.
    while (fetched < 4) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::size_t rest = 0;
    int takes = 0;
    for (auto pages = pager.take(); !pages.empty(); pages = pager.take()) {
        rest += pages.size();
        ++takes;
    }
    EXPECT_EQ(rest, 4u);
    EXPECT_LE(takes, 2);
}

TEST(GraphDeltaPagerTests, fetchesNoFurtherThanItsBoundAhead)
{
    std::atomic<int> fetched = 0;
    GraphDeltaPager pager(page(0, 100), [&](const std::string& link) {
        ++fetched;
        return page(std::stoi(link), 100);
    }, 3, noCap);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The first page is held, so at most two more are fetched.
    EXPECT_LE(fetched.load(), 2);
}

TEST(GraphDeltaPagerTests, aFailedFetchIsRethrownAfterThePagesBeforeIt)
{
    GraphDeltaPager pager(page(0, 10), [](const std::string& link) {
        if (link == "3") {
            throw std::runtime_error("server");
        }
        return page(std::stoi(link), 10);
    }, 10, noCap);
    std::vector<std::string> ids;
    try {
        for (auto pages = pager.take(); !pages.empty(); pages = pager.take()) {
            for (const GraphDeltaPage& taken : pages) {
                ids.push_back(taken.messages.front().id);
            }
        }
        FAIL() << "the failure was not rethrown";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "server");
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"m0", "m1", "m2"}));
}

// A server that hands out the link it was asked for, or new links for ever, ends the pass as
// invalidResponse after the pages before, instead of being followed without end.
TEST(GraphDeltaPagerTests, aLoopingServerFailsThePass)
{
    struct Case {
        const char* name;
        std::function<std::string(int index)> linkAfter;
        std::size_t maxPages;
        std::size_t pagesRead;
    };
    const Case cases[] = {
        {"the same link again", [](int) { return std::string("1"); }, noCap, 2},
        {"back to an earlier link", [](int index) { return std::to_string((index + 1) % 3); }, noCap, 4},
        {"new links without end", [](int index) { return std::to_string(index + 1); }, 7, 7},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::atomic<int> fetched = 0;
        const auto endless = [&](int index) {
            GraphDeltaPage next;
            next.messages.push_back(GraphMessage{.id = "m" + std::to_string(index)});
            next.nextLink = test.linkAfter(index);
            return next;
        };
        GraphDeltaPager pager(endless(0), [&](const std::string&) { return endless(++fetched); }, 3, test.maxPages);
        std::size_t pages = 0;
        try {
            for (auto taken = pager.take(); !taken.empty(); taken = pager.take()) {
                pages += taken.size();
            }
            FAIL() << "the pass ended without a failure";
        } catch (const GraphError& error) {
            EXPECT_EQ(error.kind(), GraphError::Case::invalidResponse);
        }
        EXPECT_EQ(pages, test.pagesRead);
        EXPECT_EQ(static_cast<std::size_t>(fetched.load()), test.pagesRead - 1);
    }
}

TEST(GraphDeltaPagerTests, destroyedWhileFetchingWaitsForThePageInFlightOnly)
{
    std::latch inFlight(1);
    std::atomic<bool> leaving = false;
    std::atomic<int> fetched = 0;
    std::atomic<bool> returned = false;
    {
        // Three ahead with the first page held: the thread fetches at most one page after the one in
        // flight, then waits for room, which only the stop ends.
        GraphDeltaPager pager(page(0, 1000), [&](const std::string& link) {
            if (++fetched == 1) {
                inFlight.count_down();
                // In flight until the pager is being destroyed, however late the test thread runs.
                leaving.wait(false);
                returned = true;
            }
            return page(std::stoi(link), 1000);
        }, 3, noCap);
        inFlight.wait();
        leaving = true;
        leaving.notify_all();
    }
    EXPECT_TRUE(returned.load());
    EXPECT_LE(fetched.load(), 2);
}

}  // namespace
}  // namespace corvane
