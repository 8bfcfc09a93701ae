/*
 * Builds the plain sleeps on waitUntil(), the one primitive a clock must supply, and implements
 * that primitive for real time. sleepFor() turns a duration into a deadline and hands it to
 * sleepUntil(), which waits on a condition that never holds.
 */
#include "Platform/Clock.h"

namespace corvane {

bool Clock::sleepUntil(TimePoint deadline, std::stop_token stop) const
{
    // Nobody else can reach this mutex or condition variable, so just the deadline or a stop
    // request ends the wait.
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    waitUntil(lock, wake, stop, deadline, [] { return false; });
    return !stop.stop_requested();
}

bool Clock::sleepFor(Duration duration, std::stop_token stop) const
{
    return sleepUntil(now() + duration, std::move(stop));
}

Clock::TimePoint Clock::after(TimePoint from, double seconds)
{
    return from + std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
}

bool SystemClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable_any& wake, std::stop_token stop,
    TimePoint deadline, const std::function<bool()>& done) const
{
    if (deadline == distantFuture) {
        return wake.wait(lock, stop, done);
    }
    // Waits of at most a day at a time, so converting to steady time cannot overflow.
    constexpr auto longest = std::chrono::duration_cast<Duration>(std::chrono::hours(24));
    while (!done() && !stop.stop_requested()) {
        const TimePoint current = now();
        // Tested before the subtraction below, because distantPast minus the current time would
        // overflow.
        if (current >= deadline) {
            return false;
        }
        // A deadline 30 hours away takes two rounds, of 24 and 6 hours.
        const auto wait = deadline - current > longest ? longest : deadline - current;
        wake.wait_until(lock, stop,
            std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(wait),
            done);
    }
    return done();
}

const SystemClock& SystemClock::shared()
{
    static const SystemClock clock;
    return clock;
}

}  // namespace corvane
