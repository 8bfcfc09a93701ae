#include "App/ClockTimer.h"

#include <QMetaObject>

#include <utility>

namespace corvane {

ClockTimer::ClockTimer(std::shared_ptr<const Clock> clock)
    : clock_(std::move(clock))
    , receiver_(std::make_unique<QObject>())
{
}

ClockTimer::~ClockTimer()
{
    cancel();
}

void ClockTimer::start(Clock::TimePoint deadline, std::function<void()> onTime)
{
    cancel();
    onTime_ = std::move(onTime);
    const std::uint64_t generation = ++generation_;
    thread_
        = std::jthread([this, clock = clock_, receiver = receiver_.get(), deadline, generation](std::stop_token stop) {
              if (clock->sleepUntil(deadline, stop)) {
                  // The receiver lives until cancel() has joined this thread.
                  QMetaObject::invokeMethod(
                      receiver, [this, generation] { fire(generation); }, Qt::QueuedConnection);
              }
          });
}

void ClockTimer::cancel()
{
    ++generation_;
    onTime_ = {};
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
}

void ClockTimer::fire(std::uint64_t generation)
{
    if (generation != generation_ || !onTime_) {
        return;
    }
    // Taken out first, so the call may start this timer again (it must not destroy it).
    auto onTime = std::exchange(onTime_, {});
    onTime();
}

}  // namespace corvane
