/*
 * Keeps two lists for queued sends: the entries the user can see and undo, and alarms that end
 * them and wake the account's queue. didQueueSend() fills both, and one timer, set to the earliest
 * alarm, leads to alarmsDue(), which drops the entries and sets the timer again. undoSend()
 * withdraws a send on the worker and takes its answer on the GUI thread, where the entries, alarms
 * and running undos are all changed, so they need no lock.
 */
#include "App/PendingSends.h"

#include "App/MailService.h"
#include "App/PostedWork.h"
#include "Compose/SendStore.h"
#include "Platform/Log.h"

#include <QPointer>

#include <algorithm>

namespace corvane {

PendingSends::PendingSends(
    MailStore store, MailService& mail, std::shared_ptr<const Clock> clock, AccountLookup account, QObject* parent)
    : QObject(parent)
    , store_(std::move(store))
    , mail_(mail)
    , clock_(std::move(clock))
    , account_(std::move(account))
    , timer_(clock_)
{
}

PendingSends::~PendingSends()
{
    shutdown();
}

void PendingSends::shutdown()
{
    // The worker must be cancelled while this object still exists, because its answers are posted
    // to this object.
    timer_.cancel();
    work_.cancel();
}

void PendingSends::didQueueSend(std::int64_t opId, std::int64_t draftId, QString subject, std::int64_t accountId,
    double delay, std::optional<std::chrono::system_clock::time_point> scheduledAt)
{
    const auto now = clock_->now();
    const std::optional<Account> account = account_(accountId);
    // A send from an account that is no longer loaded is given the local mode.
    entries_.push_back(PendingSend{
        .opId = opId,
        .draftId = draftId,
        .subject = std::move(subject),
        .accountId = accountId,
        .deadline = Clock::after(now, delay),
        .scheduledAt = scheduledAt,
        .mode = account ? ScheduledSend::mode(account->kind, account->email) : ScheduledSend::Mode::local,
    });
    emit entriesChanged();
    emit draftsChanged();
    mail_.kick(accountId);
    // With a delay of 10 seconds queued at 12:00:00 the deadline is 12:00:10 and the alarm
    // 12:00:10.5.
    alarms_.push_back(Alarm{entries_.back().deadline + grace, opId, accountId});
    armTimer();
}

void PendingSends::armTimer()
{
    if (alarms_.empty()) {
        timer_.cancel();
        return;
    }
    // Alarms stand in queue order, not time order: a send with a short delay can be due before an
    // earlier one with a long delay, so the minimum is searched for.
    const auto next = std::min_element(
        alarms_.begin(), alarms_.end(), [](const Alarm& lhs, const Alarm& rhs) { return lhs.at < rhs.at; });
    timer_.start(next->at, [this] { alarmsDue(); });
}

void PendingSends::alarmsDue()
{
    const auto now = clock_->now();
    // Due alarms leave the list before anything is signalled, so a slot that queues another send
    // changes alarms_ and not the vector being walked. If none is due yet, the timer is just set
    // again.
    std::vector<Alarm> due;
    std::erase_if(alarms_, [&](const Alarm& alarm) {
        if (alarm.at > now) {
            return false;
        }
        due.push_back(alarm);
        return true;
    });
    for (const Alarm& alarm : due) {
        // Undoing a send does not take its alarm away; for such a send this finds no entry and
        // signals nothing, and the kick still follows.
        remove(alarm.opId);
        // The row has just become due: the coordinator drains it now rather than at its next pass.
        mail_.kick(alarm.accountId);
    }
    armTimer();
}

void PendingSends::remove(std::int64_t opId)
{
    if (std::erase_if(entries_, [opId](const PendingSend& entry) { return entry.opId == opId; }) > 0) {
        emit entriesChanged();
    }
}

void PendingSends::undoSend(const PendingSend& pending, QObject* receiver, Done done)
{
    QPointer<QObject> target(receiver ? receiver : this);
    const std::int64_t opId = pending.opId;
    // The insert fails while an undo of this send is running; `done` is then called at once,
    // inside this call, whereas a real undo answers later.
    if (!undoing_.insert(opId).second) {
        done(std::nullopt);
        return;
    }
    postWork<std::optional<std::int64_t>>(
        work_, this, [store = store_, opId](std::stop_token) { return SendStore(store).cancelSend(opId); },
        [this, target, opId, done = std::move(done)](const AsyncResult<std::optional<std::int64_t>>& result) {
            // Erased on every outcome, so an undo that failed can be tried again while the entry
            // is there.
            undoing_.erase(opId);
            std::optional<std::int64_t> draftId;
            if (!result.succeeded()) {
                Log::error("compose",
                    "Sändningen " + std::to_string(opId) + " kunde inte ångras: " + Log::describe(result.error()));
                emit noticeRequested(qtTrId("compose.undo.failed"));
            } else if (!result.value()) {
                // The send had started (or is gone); the store logged which.
                emit noticeRequested(qtTrId("compose.undo.tooLate"));
            } else {
                draftId = result.value();
                // The alarm may have removed the entry while the worker ran; this is then a no-op,
                // and the returned draft is still announced below.
                remove(opId);
                emit draftsChanged();
            }
            // Checked only here: a receiver that has gone loses its answer, but the entries and
            // signals above are brought up to date all the same.
            if (target) {
                done(draftId);
            }
        });
}

}  // namespace corvane
