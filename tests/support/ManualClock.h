#pragma once

#include "Platform/Clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

namespace corvane::testing {

// A clock that moves only when a test moves it. Safe from any thread: code under test waits on it
// in its own threads, and moving it wakes every wait whose deadline it reaches. A test waits with
// waitForWaiters() until the threads it drives have gone to sleep, then moves the clock, so time
// advances deterministically and no test sleeps.
class ManualClock final : public Clock {
public:
    explicit ManualClock(TimePoint start = TimePoint(std::chrono::seconds(1'740'820'530)))
        : now_(start)
    {
    }

    TimePoint now() const override
    {
        std::lock_guard guard(state_);
        return now_;
    }

    void advance(Duration step)
    {
        std::lock_guard notifying(notifying_);
        std::vector<std::shared_ptr<Waiter>> due;
        {
            std::lock_guard guard(state_);
            now_ += step;
            due = dueWaiters();
        }
        wake(due);
    }

    void set(TimePoint time)
    {
        std::lock_guard notifying(notifying_);
        std::vector<std::shared_ptr<Waiter>> due;
        {
            std::lock_guard guard(state_);
            now_ = time;
            due = dueWaiters();
        }
        wake(due);
    }

    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable_any& wakeUp, std::stop_token stop,
        TimePoint deadline, const std::function<bool()>& done) const override
    {
        auto waiter = std::make_shared<Waiter>(Waiter{lock.mutex(), &wakeUp, deadline, false});
        // Registered with the caller's mutex released, so the clock never waits for that mutex
        // while a waiter holding it waits for the clock.
        lock.unlock();
        {
            std::lock_guard notifying(notifying_);
            std::lock_guard guard(state_);
            waiters_.push_back(waiter);
        }
        lock.lock();
        wakeUp.wait(lock, stop, [&] {
            const bool ready = done() || now() >= deadline;
            std::lock_guard guard(state_);
            waiter->asleep = !ready;
            changed_.notify_all();
            return ready;
        });
        lock.unlock();
        {
            // advance() holds `notifying_` while it wakes waiters: once it is ours, no one touches
            // the caller's mutex or condition variable any more.
            std::lock_guard notifying(notifying_);
            std::lock_guard guard(state_);
            std::erase(waiters_, waiter);
            changed_.notify_all();
        }
        lock.lock();
        return done();
    }

    // Threads asleep in a wait on this clock right now.
    std::size_t waiters() const
    {
        std::lock_guard guard(state_);
        return asleepCount();
    }

    // Blocks (in real time, at most `timeout`) until at least `count` threads are asleep in a wait
    // on this clock; false when they are not by then.
    bool waitForWaiters(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const
    {
        std::unique_lock guard(state_);
        return changed_.wait_for(guard, timeout, [&] { return asleepCount() >= count; });
    }

    // The deadlines of the threads asleep now, earliest first; distantFuture for a wait without one.
    std::vector<TimePoint> deadlines() const
    {
        std::lock_guard guard(state_);
        std::vector<TimePoint> result;
        for (const auto& waiter : waiters_) {
            if (waiter->asleep) {
                result.push_back(waiter->deadline);
            }
        }
        std::sort(result.begin(), result.end());
        return result;
    }

private:
    struct Waiter {
        std::mutex* mutex;
        std::condition_variable_any* wake;
        TimePoint deadline;
        bool asleep;
    };

    std::size_t asleepCount() const
    {
        return static_cast<std::size_t>(
            std::count_if(waiters_.begin(), waiters_.end(), [](const auto& waiter) { return waiter->asleep; }));
    }

    // Marks them awake at once, so a test that waits for sleepers next waits for them to sleep again.
    std::vector<std::shared_ptr<Waiter>> dueWaiters()
    {
        std::vector<std::shared_ptr<Waiter>> due;
        for (const auto& waiter : waiters_) {
            if (waiter->deadline <= now_) {
                waiter->asleep = false;
                due.push_back(waiter);
            }
        }
        changed_.notify_all();
        return due;
    }

    // Taking the waiter's mutex first means it is either before its look at the time, which sees
    // the new time, or asleep and gets the notification: no wake-up is lost.
    static void wake(const std::vector<std::shared_ptr<Waiter>>& due)
    {
        for (const auto& waiter : due) {
            {
                std::lock_guard guard(*waiter->mutex);
            }
            waiter->wake->notify_all();
        }
    }

    // Held while waking waiters, and by waiters while they come and go; taken before `state_`.
    mutable std::mutex notifying_;
    mutable std::mutex state_;
    mutable std::condition_variable changed_;
    TimePoint now_;
    mutable std::vector<std::shared_ptr<Waiter>> waiters_;
};

}  // namespace corvane::testing
