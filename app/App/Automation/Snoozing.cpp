/*
 * Hides messages until a chosen time and brings them back, with the store write on a worker and
 * everything visible done in its answer on the GUI thread. snooze() touches the selection, notice
 * and wake loop only once the write has succeeded. unsnooze() restarts the wake loop whatever the
 * result. After shutdown() answers are dropped, so these references are no longer used by them.
 */
#include "App/Automation/Snoozing.h"

#include "App/StoreWorkRun.h"
#include "App/Automation/WakeLoop.h"
#include "App/ListSelection.h"
#include "App/Notices.h"
#include "Automation/SnoozeError.h"
#include "Automation/SnoozeStore.h"
#include "Platform/Log.h"

#include <QDateTime>
#include <QLocale>

#include <optional>
#include <set>
#include <variant>

namespace corvane {

Snoozing::Snoozing(AppContext& context, ListSelection& list, Notices& notices, WakeLoop& wakeLoop, QObject* parent)
    : QObject(parent)
    , context_(context)
    , list_(list)
    , notices_(notices)
    , wakeLoop_(wakeLoop)
    , work_(context, *this, "slummerkön")
{
}

Snoozing::~Snoozing()
{
    shutdown();
}

void Snoozing::shutdown()
{
    work_.shutdown();
}

QString Snoozing::failureText(std::exception_ptr error)
{
    // An exception_ptr cannot be inspected directly; rethrowing it lets the catch clauses sort it
    // by type.
    try {
        std::rethrow_exception(error);
    } catch (const SnoozeError&) {
        return qtTrId("snooze.error.past");
    } catch (...) {
        return qtTrId("snooze.error.failed");
    }
}

QString Snoozing::wakeTimeText(std::chrono::system_clock::time_point time)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(seconds), QLocale::ShortFormat);
}

void Snoozing::snooze(const std::vector<std::int64_t>& ids, std::chrono::system_clock::time_point until)
{
    if (ids.empty()) {
        return;
    }
    // Where the selection goes once these leave the list, as the list stands now.
    const std::optional<std::int64_t> next
        = list_.selectionAfterRemoving(std::set<std::int64_t>(ids.begin(), ids.end()));
    // The clock is read here, when the user asks, and not when the worker gets to the job, so
    // waiting in the queue does not change what counts as past.
    work_.run<std::monostate>(
        [ids, until, now = context_.clock()->now()](const MailStore& store) {
            SnoozeStore(store).snooze(ids, until, now);
            return std::monostate{};
        },
        [this, next, until](const AsyncResult<std::monostate>& result) {
            // On failure the messages are still in the list, so the selection stays where it is.
            if (!result.succeeded()) {
                Log::warning("app", "Meddelandena kunde inte slumras: " + Log::describe(result.error()));
                notices_.show(failureText(result.error()), Notice::Style::failure);
                return;
            }
            list_.setSelectedMessageId(next);
            notices_.show(qtTrId("snooze.done ").arg(wakeTimeText(until)), Notice::Style::success);
            wakeLoop_.startSnoozeTimer();
        });
}

void Snoozing::unsnooze(const std::vector<std::int64_t>& ids)
{
    // The result tells whether an answer will come: if so, the callback restarts the timer,
    // otherwise the check below does it at once.
    const bool running = work_.run<std::monostate>(
        [ids](const MailStore& store) {
            SnoozeStore(store).unsnooze(ids);
            return std::monostate{};
        },
        [this](const AsyncResult<std::monostate>& result) {
            if (!result.succeeded()) {
                Log::warning("app", "Slummern kunde inte avslutas: " + Log::describe(result.error()));
            }
            wakeLoop_.startSnoozeTimer();
        });
    if (!running) {
        wakeLoop_.startSnoozeTimer();
    }
}

}  // namespace corvane
