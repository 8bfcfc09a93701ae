#include "Sync/NetworkStatusStream.h"
#include "Sync/SystemNetworkStatus.h"

#include "FakeNetworkStatus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace corvane {
namespace {

using testing::FakeNetworkStatus;

std::vector<bool> take(NetworkStatusStream& stream, std::size_t count)
{
    std::vector<bool> values;
    for (std::size_t i = 0; i < count; ++i) {
        if (const auto value = stream.next()) {
            values.push_back(*value);
        }
    }
    return values;
}

std::stop_token cancelled()
{
    std::stop_source source;
    source.request_stop();
    return source.get_token();
}

std::set<std::string> threadsOfThisProcess()
{
    std::set<std::string> ids;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        ids.insert(task.path().filename().string());
    }
    return ids;
}

// Threads that run now and did not before; threads that ended meanwhile do not count.
std::set<std::string> threadsStartedSince(const std::set<std::string>& before)
{
    std::set<std::string> started;
    std::ranges::set_difference(threadsOfThisProcess(), before, std::inserter(started, started.end()));
    return started;
}

TEST(NetworkStatusStreamTests, keepsEveryValueInOrderUntilTaken)
{
    auto [stream, continuation] = NetworkStatusStream::make();
    for (const bool value : {true, false, false, true, true}) {
        continuation.yield(value);
    }
    continuation.finish();
    continuation.yield(false);

    EXPECT_EQ(take(stream, 5), (std::vector<bool>{true, false, false, true, true}));
    EXPECT_EQ(stream.next(), std::nullopt);
}

TEST(NetworkStatusStreamTests, aWaitingConsumerWakesForAValueFromAnotherThread)
{
    auto [stream, continuation] = NetworkStatusStream::make();
    std::jthread producer([continuation = continuation] { continuation.yield(false); });
    EXPECT_EQ(stream.next(), false);
}

TEST(NetworkStatusStreamTests, releasingTheStreamRunsItsTerminationOnce)
{
    int terminations = 0;
    {
        auto [stream, continuation] = NetworkStatusStream::make();
        stream.onTermination([&] { ++terminations; });
        NetworkStatusStream moved = std::move(stream);
        continuation.yield(true);
        EXPECT_EQ(terminations, 0);
    }
    EXPECT_EQ(terminations, 1);

    auto [first, firstContinuation] = NetworkStatusStream::make();
    first.onTermination([&] { ++terminations; });
    first = NetworkStatusStream::make().first;
    EXPECT_EQ(terminations, 2);
    // Too late to follow anything: the handler runs at once.
    auto [ended, endedContinuation] = NetworkStatusStream::make();
    EXPECT_EQ(ended.next(cancelled()), std::nullopt);
    ended.onTermination([&] { ++terminations; });
    EXPECT_EQ(terminations, 3);
}

TEST(NetworkStatusStreamTests, aCancelledConsumerEndsTheStream)
{
    auto [stream, continuation] = NetworkStatusStream::make();
    int terminations = 0;
    stream.onTermination([&] { ++terminations; });
    continuation.yield(true);
    EXPECT_EQ(stream.next(), true);
    {
        // Waits for a value that will not come before the stop.
        std::jthread consumer([&](std::stop_token stop) { EXPECT_EQ(stream.next(stop), std::nullopt); });
    }
    EXPECT_EQ(terminations, 1);
    continuation.yield(false);
    EXPECT_EQ(stream.next(), std::nullopt);
    EXPECT_EQ(terminations, 1);
}

TEST(FakeNetworkStatusTests, everyStreamOpensWithTheCurrentStateAndGetsEveryValueSet)
{
    FakeNetworkStatus network(false);
    auto first = network.updates();
    network.setOnline(true);
    auto second = network.updates();
    network.setOnline(true);
    network.setOnline(false);

    EXPECT_EQ(take(first, 4), (std::vector<bool>{false, true, true, false}));
    EXPECT_EQ(take(second, 3), (std::vector<bool>{true, true, false}));
}

TEST(FakeNetworkStatusTests, anEndedStreamIsNoLongerFed)
{
    FakeNetworkStatus network;
    auto kept = network.updates();
    {
        auto released = network.updates();
        auto cancelledStream = network.updates();
        EXPECT_EQ(network.activeStreams(), 3u);
        EXPECT_EQ(cancelledStream.next(cancelled()), std::nullopt);
        EXPECT_EQ(network.activeStreams(), 2u);
    }
    EXPECT_EQ(network.activeStreams(), 1u);
    network.setOnline(false);
    EXPECT_EQ(take(kept, 2), (std::vector<bool>{true, false}));
}

// Runs on this machine's routing tables, which may or may not hold a default route.
TEST(SystemNetworkStatusTests, givesTheCurrentStateAndStopsItsMonitorWhenTheConsumerStops)
{
    // A sanitizer starts a thread of its own with the first thread; let that happen before counting.
    std::thread([] {}).join();
    const auto threadsBefore = threadsOfThisProcess();
    {
        auto stream = SystemNetworkStatus().updates();
        EXPECT_TRUE(stream.next().has_value());
        // Waits for a change that will most likely not come before the stop; either way the
        // stop ends the stream.
        std::jthread consumer([&](std::stop_token stop) {
            while (stream.next(stop)) { }
        });
    }
    // A joined thread can linger in /proc for a moment after its join returns; so can the one
    // joined before counting, which is why threads are compared by id rather than by number.
    for (int tries = 0; tries < 500 && !threadsStartedSince(threadsBefore).empty(); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(threadsStartedSince(threadsBefore), std::set<std::string>{});
}

}  // namespace
}  // namespace corvane
