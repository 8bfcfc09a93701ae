#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>

namespace corvane {

// The time source of every component that reads the time or waits for it, so tests run in
// simulated time.
//
// Waiting: a thread that must sleep until a time, yet wake early when another thread has news for
// it or when it is asked to stop, calls waitUntil() with its own mutex and condition variable. The
// other threads change the state that `done` reads under that mutex and then notify the condition
// variable; stop requests wake the wait by themselves. The clock wakes the wait when it reaches the
// deadline: the system clock after that much real time, a test's manual clock when the test moves
// it there. Every timed wait in the core goes through here.
class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    using Duration = std::chrono::system_clock::duration;

    // Far enough ahead that waiting for it means waiting without a deadline.
    static constexpr TimePoint distantFuture = TimePoint::max();
    // Earlier than any time the clock reports; a deadline of it is always due.
    static constexpr TimePoint distantPast = TimePoint::min();

    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;

    // Blocks until `done()` holds, `stop` is requested or the clock reaches `deadline`, whichever
    // comes first; returns `done()`. `lock` must hold the mutex that guards what `done` reads; it
    // is held on return and while `done` runs, and released while the thread sleeps (also briefly
    // before the first look, so the caller must not rely on state it read before the call).
    virtual bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable_any& wake, std::stop_token stop,
        TimePoint deadline, const std::function<bool()>& done) const = 0;

    // Sleeps until the clock reaches `deadline`; false when `stop` ended the sleep first.
    bool sleepUntil(TimePoint deadline, std::stop_token stop) const;
    bool sleepFor(Duration duration, std::stop_token stop) const;

    // The time `seconds` after `from`, for the policies that count in fractional seconds.
    static TimePoint after(TimePoint from, double seconds);
};

class SystemClock final : public Clock {
public:
    TimePoint now() const override { return std::chrono::system_clock::now(); }
    // Waits in steady time, so setting the system clock neither shortens nor stretches a wait.
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable_any& wake, std::stop_token stop,
        TimePoint deadline, const std::function<bool()>& done) const override;

    // The process-wide instance, for callers that do not inject one.
    static const SystemClock& shared();
};

}  // namespace corvane
