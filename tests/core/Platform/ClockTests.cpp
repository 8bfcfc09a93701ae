/*
 * Runs waits on real threads against the system clock and a manually moved one. A wait reports
 * true when its condition was met and false when a deadline or a stop ended it. With the manual
 * clock, a test first waits until the expected number of threads is registered and then moves the
 * time, so the outcome doesn't depend on thread scheduling.
 */
#include "ManualClock.h"
#include "Platform/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace corvane::testing {
namespace {

using namespace std::chrono_literals;

// A thread's wait on a clock, woken by a flag the test sets under the waiter's mutex.
class Wait {
public:
    // The thread starts inside the initializer list and uses the other members at once, so result_
    // must stay declared last. It is then also destroyed first, and a future from std::async
    // blocks there until its thread has ended. The clock is held by reference and must outlive
    // this object.
    Wait(const Clock& clock, Clock::TimePoint deadline)
        : result_(std::async(std::launch::async, [this, &clock, deadline] {
            std::unique_lock lock(mutex_);
            return clock.waitUntil(lock, wake_, source_.get_token(), deadline, [this] { return woken_; });
        }))
    {
    }

    // A wait the test left open ends before its thread is joined.
    ~Wait() { stop(); }

    void wake()
    {
        {
            // Setting the flag under the mutex keeps the wake-up from falling between the waiter's
            // check of the flag and its going to sleep.
            std::lock_guard guard(mutex_);
            woken_ = true;
        }
        wake_.notify_all();
    }
    void stop() { source_.request_stop(); }
    bool ended() const { return result_.wait_for(0s) == std::future_status::ready; }
    // Blocks until the wait ends and consumes the future, so it can be called once, and ended()
    // must not follow it.
    bool result() { return result_.get(); }

private:
    std::mutex mutex_;
    std::condition_variable_any wake_;
    bool woken_ = false;
    std::stop_source source_;
    std::future<bool> result_;
};

TEST(SystemClockTest, WaitEndsAtOnceForAPassedDeadlineAndOnWakeOrStopForAnOpenOne)
{
    const SystemClock& clock = SystemClock::shared();
    EXPECT_FALSE(Wait(clock, clock.now() - 1s).result());
    EXPECT_FALSE(Wait(clock, Clock::distantPast).result());

    Wait woken(clock, Clock::distantFuture);
    // This may run before the thread has begun to wait; the flag stays set, so the wait still ends
    // with true.
    woken.wake();
    EXPECT_TRUE(woken.result());

    Wait stopped(clock, clock.now() + 1h);
    stopped.stop();
    EXPECT_FALSE(stopped.result());

    std::stop_source cancelled;
    cancelled.request_stop();
    EXPECT_FALSE(clock.sleepUntil(clock.now() + 1h, cancelled.get_token()));
}

TEST(ManualClockTest, MovingTheClockWakesExactlyTheWaitsWhoseDeadlineItReaches)
{
    ManualClock clock;
    const auto start = clock.now();
    Wait soon(clock, start + 10s);
    Wait later(clock, start + 20s);
    Wait open(clock, Clock::distantFuture);
    ASSERT_TRUE(clock.waitForWaiters(3));
    // The threads register in no fixed order, so this comparison needs deadlines() to return them
    // sorted.
    EXPECT_EQ(clock.deadlines(), (std::vector<Clock::TimePoint>{start + 10s, start + 20s, Clock::distantFuture}));

    clock.advance(9s);
    // At 9 s no deadline is reached. The next second lands exactly on 10 s, which already counts
    // as reached.
    ASSERT_TRUE(clock.waitForWaiters(3));
    clock.advance(1s);
    EXPECT_FALSE(soon.result());
    ASSERT_TRUE(clock.waitForWaiters(2));
    EXPECT_FALSE(later.ended());

    clock.set(start + 1h);
    EXPECT_FALSE(later.result());
    ASSERT_TRUE(clock.waitForWaiters(1));
    EXPECT_FALSE(open.ended());
    open.wake();
    EXPECT_TRUE(open.result());
    EXPECT_EQ(clock.waiters(), 0u);
}

TEST(ManualClockTest, StoppedSleepEndsWithoutTheClockMoving)
{
    ManualClock clock;
    std::stop_source source;
    auto sleeping = std::async(std::launch::async, [&] { return clock.sleepFor(1h, source.get_token()); });
    ASSERT_TRUE(clock.waitForWaiters(1));
    source.request_stop();
    EXPECT_FALSE(sleeping.get());
    EXPECT_EQ(clock.waiters(), 0u);
}

TEST(ManualClockTest, WaitForWaitersGivesUpWhenNoThreadSleeps)
{
    ManualClock clock;
    EXPECT_FALSE(clock.waitForWaiters(1, 10ms));
}

}  // namespace
}  // namespace corvane::testing
