/*
 * Runs delayed calls on single-shot timers, kept by token until they fire or are cancelled.
 */
#include "App/Compose/TimerScheduler.h"

#include <QTimer>

namespace corvane {

TimerScheduler::TimerScheduler(QObject* parent)
    : QObject(parent)
{
}

ComposeScheduler::Token TimerScheduler::after(std::chrono::milliseconds delay, std::function<void()> call)
{
    const Token token = ++last_;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, token, call = std::move(call)] {
        // Forgets the timer before the call, which may schedule or cancel again. cancel() must use
        // deleteLater(), as this closure belongs to the timer still firing.
        cancel(token);
        call();
    });
    timers_[token] = timer;
    timer->start(delay);
    return token;
}

void TimerScheduler::cancel(Token token)
{
    if (const auto found = timers_.find(token); found != timers_.end()) {
        found->second->stop();
        found->second->deleteLater();
        timers_.erase(found);
    }
}

}  // namespace corvane
