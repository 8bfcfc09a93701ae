#include "QtEventLoop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace corvane::testing {

void ensureApplication()
{
    if (QCoreApplication::instance()) {
        return;
    }
    static int argc = 1;
    static char name[] = "app-model-tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

bool processEventsUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    ensureApplication();
    QDeadlineTimer deadline(timeout);
    // Wakes the wait for more events now and then, so the condition and the deadline are looked at.
    QTimer tick;
    tick.start(10);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void processPendingEvents()
{
    ensureApplication();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

}  // namespace corvane::testing
