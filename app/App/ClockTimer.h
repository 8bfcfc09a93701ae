#pragma once

#include "Platform/Clock.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace corvane {

// Calls a function on the GUI thread once the injected clock reaches a time, so that delays of the
// application model run in simulated time under test. One deadline at a time: start() replaces
// the one before, and a replaced or cancelled call never runs, not even when its thread had
// already posted it. The call may start the timer again but must not destroy it.
//
// Lives on the GUI thread; every member is called there. The waiting thread only posts.
class ClockTimer {
public:
    explicit ClockTimer(std::shared_ptr<const Clock> clock);
    // cancel(); no call runs afterwards.
    ~ClockTimer();
    ClockTimer(const ClockTimer&) = delete;
    ClockTimer& operator=(const ClockTimer&) = delete;

    void start(Clock::TimePoint deadline, std::function<void()> onTime);
    void cancel();
    bool isActive() const noexcept { return static_cast<bool>(onTime_); }
    const Clock& clock() const noexcept { return *clock_; }

private:
    void fire(std::uint64_t generation);

    std::shared_ptr<const Clock> clock_;
    // The context of the posted calls: destroying it drops those still pending.
    std::unique_ptr<QObject> receiver_;
    std::uint64_t generation_ = 0;
    std::function<void()> onTime_;
    std::jthread thread_;
};

}  // namespace corvane
