/*
 * Checks a call that runs work elsewhere and waits for its result until a deadline or a stop. The
 * work is held back by a promise, so the wait has to end first; releasing it afterwards shows that
 * it still runs to its end.
 */
#include "Platform/DetachedCall.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

TEST(DetachedCallTest, AResultInTimeIsHandedOver)
{
    EXPECT_EQ(detachedCall([] { return std::string("svar"); }, Steady::now() + 10s, {}), "svar");
}

// The call cannot be cancelled: the caller stops waiting, and the work's late result is dropped
// without touching the caller, who may be gone by then.
TEST(DetachedCallTest, ADeadlineOrAStopEndsTheWaitWhileTheWorkGoesOn)
{
    for (const bool byStop : {false, true}) {
        SCOPED_TRACE(byStop ? "stop" : "deadline");
        // The work captures these shared objects by value, because it outlives the call that
        // started it and must not refer to the caller's locals.
        auto release = std::make_shared<std::promise<void>>();
        auto finished = std::make_shared<std::promise<void>>();
        std::shared_future<void> released = release->get_future().share();
        std::future<void> done = finished->get_future();
        std::stop_source stop;
        std::jthread stopper;
        if (byStop) {
            stopper = std::jthread([&] {
                std::this_thread::sleep_for(50ms);
                stop.request_stop();
            });
        }
        const auto started = Steady::now();
        const auto result = detachedCall(
            [released, finished] {
                released.wait();
                finished->set_value();
                return 7;
            },
            started + (byStop ? 30s : 100ms), stop.get_token());
        EXPECT_EQ(result, std::nullopt);
        // Far below the 30 s deadline of the stop case, so there the stop must have ended the
        // wait.
        EXPECT_LT(Steady::now() - started, 10s);

        release->set_value();
        EXPECT_EQ(done.wait_for(10s), std::future_status::ready);
    }
}

}  // namespace
}  // namespace corvane
