/*
 * Records how a read ended and announces it, and restarts a failed read from a timer. Phase and
 * failure text are set before changed() is emitted, so listeners see the new state.
 */
#include "App/Observation.h"

#include "Platform/Log.h"

#include <utility>

namespace corvane {

Observation::Observation(std::shared_ptr<const Clock> clock, std::string subject)
    : subject_(std::move(subject))
    , retryTimer_(std::move(clock))
{
}

void Observation::delivered()
{
    phase_ = Phase::ready;
    failure_.clear();
    retryTimer_.cancel();
    emit changed();
}

void Observation::failedWith(QString detail)
{
    phase_ = Phase::failed;
    failure_ = std::move(detail);
    retryTimer_.start(
        Clock::after(retryTimer_.clock().now(), std::chrono::duration<double>(retryDelay).count()), [this] {
            // A restart is due only while the failure still stands; delivered() also cancels the
            // timer.
            if (phase_ == Phase::failed) {
                restart();
            }
        });
    emit changed();
}

void Observation::logFailure(std::exception_ptr error) const
{
    Log::error("app", "Läsningen av " + subject_ + " misslyckades: " + Log::describe(error));
}

QString Observation::describe(std::exception_ptr error)
{
    return QString::fromStdString(Log::describe(error));
}

}  // namespace corvane
