/*
 * Carries out the follow-up banner's actions as store writes on a worker and reports back on the
 * GUI thread. Marking done and removing share one helper that logs a failure and raises the
 * revision. Reminding again has its own path, because it also shows a notice and restarts the wake
 * loop. Both paths finish by hand when the work is not accepted, since no callback comes then.
 */
#include "App/Automation/FollowUps.h"

#include "App/StoreWorkRun.h"
#include "App/Automation/WakeLoop.h"
#include "App/AutomationActions.h"
#include "App/Notices.h"
#include "Automation/FollowUpStore.h"
#include "Platform/Clock.h"
#include "Platform/Log.h"

#include <QDateTime>
#include <QLocale>

#include <string>
#include <variant>

namespace corvane {

namespace {

constexpr double secondsPerDay = 86'400;

}  // namespace

FollowUps::FollowUps(
    AppContext& context, AutomationActions& automation, Notices& notices, WakeLoop& wakeLoop, QObject* parent)
    : QObject(parent)
    , context_(context)
    , automation_(automation)
    , notices_(notices)
    , wakeLoop_(wakeLoop)
    , work_(context, *this, "uppföljningskön")
{
}

FollowUps::~FollowUps()
{
    shutdown();
}

void FollowUps::shutdown()
{
    work_.shutdown();
}

// Fractions of a second are dropped, and QDateTime converts to local time before the date is
// taken, so the day can differ from the UTC one.
QString FollowUps::reminderDayText(std::chrono::system_clock::time_point time)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(seconds).date(), QLocale::ShortFormat);
}

// The failure text is kept as a bare pointer until the callback runs, so pass a string literal or
// something that lives as long.
template <class Change>
void FollowUps::change(const char* failure, Change write)
{
    const bool running = work_.run<std::monostate>(
        [write](const MailStore& store) {
            write(FollowUpStore(store));
            return std::monostate{};
        },
        [this, failure](const AsyncResult<std::monostate>& result) {
            if (!result.succeeded()) {
                Log::warning("app", failure + Log::describe(result.error()));
            }
            automation_.raiseRevision();
        });
    // Exactly one of the two places raises the revision: the callback for accepted work, this
    // branch otherwise.
    if (!running) {
        automation_.raiseRevision();
    }
}

void FollowUps::dismissFollowUp(const FollowUp::Reminder& reminder)
{
    // The id is copied out, because the caller's reminder may be gone when the worker gets to the
    // write.
    change("Uppföljningen kunde inte markeras som klar: ",
        [id = reminder.id](const FollowUpStore& store) { store.dismissFollowUp(id); });
}

void FollowUps::cancelFollowUp(const FollowUp::Reminder& reminder)
{
    change("Uppföljningen kunde inte tas bort: ",
        [id = reminder.id](const FollowUpStore& store) { store.cancelFollowUp(id); });
}

void FollowUps::remindAgain(const FollowUp::Reminder& reminder, int days)
{
    // One reading of the clock serves both the stored due time and the day named in the notice, so
    // the two cannot drift apart. For 3 days, after is 259,200 seconds.
    const auto now = context_.clock()->now();
    const double after = days * secondsPerDay;
    // Shared by the callback and the refused case. The revision is raised and the timer restarted
    // whether or not the write went through; only the notice differs.
    const auto finish = [this, due = Clock::after(now, std::max(after, 0.0))](bool written) {
        automation_.raiseRevision();
        if (written) {
            notices_.show(qtTrId("followup.again.done ").arg(reminderDayText(due)), Notice::Style::success);
        } else {
            notices_.show(qtTrId("followup.error.again"), Notice::Style::failure);
        }
        wakeLoop_.startSnoozeTimer();
    };
    const bool running = work_.run<std::monostate>(
        [id = reminder.id, after, now](const MailStore& store) {
            FollowUpStore(store).remindAgain(id, after, now);
            return std::monostate{};
        },
        [finish](const AsyncResult<std::monostate>& result) {
            if (!result.succeeded()) {
                Log::warning("app", "Uppföljningen kunde inte flyttas: " + Log::describe(result.error()));
            }
            finish(result.succeeded());
        });
    if (!running) {
        finish(false);
    }
}

}  // namespace corvane
