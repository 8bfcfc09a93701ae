/*
 * Keeps the list of sends that can still be undone and takes each one off when its time is up or
 * its undo succeeds. didQueueSend() adds an entry and an alarm, and one timer serves all alarms by
 * waiting for the earliest. When it fires, alarmsDue() removes the entries, kicks their accounts
 * and arms the timer again. undoSend() goes to the store on a worker, and the store's answer
 * decides whether the entry goes.
 */
#include "App/Compose/PendingSends.h"

#include "App/AppContext.h"
#include "App/Compose/OpenDrafts.h"
#include "App/MailService.h"
#include "App/Notices.h"
#include "App/PostedWork.h"
#include "App/SidebarState.h"
#include "Automation/ScheduledSend.h"
#include "Compose/SendStore.h"
#include "Platform/Log.h"
#include "Storage/MailStore.h"

#include <QPointer>

#include <algorithm>

namespace corvane {

PendingSends::PendingSends(
    AppContext& context, const SidebarState& sidebar, Notices& notices, OpenDrafts& openDrafts, QObject* parent)
    : QObject(parent)
    , context_(context)
    , sidebar_(sidebar)
    , notices_(notices)
    , openDrafts_(openDrafts)
    , timer_(context.clock())
{
}

PendingSends::~PendingSends()
{
    shutdown();
}

void PendingSends::shutdown()
{
    timer_.cancel();
    work_.cancel();
}

void PendingSends::didQueueSend(std::int64_t opId, std::int64_t draftId, QString subject, std::int64_t accountId,
    double delay, std::optional<std::chrono::system_clock::time_point> scheduledAt)
{
    const auto now = context_.clock()->now();
    const std::optional<Account> account = sidebar_.account(accountId);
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
    openDrafts_.refresh();
    kick(accountId);
    alarms_.push_back(Alarm{entries_.back().deadline + grace, opId, accountId});
    armTimer();
}

void PendingSends::armTimer()
{
    if (alarms_.empty()) {
        timer_.cancel();
        return;
    }
    // With alarms at 10, 15 and 12 seconds the timer is set for 10; after that one is handled, the
    // next call sets it for 12.
    const auto next = std::min_element(
        alarms_.begin(), alarms_.end(), [](const Alarm& lhs, const Alarm& rhs) { return lhs.at < rhs.at; });
    timer_.start(next->at, [this] { alarmsDue(); });
}

void PendingSends::alarmsDue()
{
    const auto now = context_.clock()->now();
    // The due alarms are moved out first, because remove() emits entriesChanged() and a slot that
    // queues another send would add to alarms_ during the loop.
    std::vector<Alarm> due;
    std::erase_if(alarms_, [&](const Alarm& alarm) {
        if (alarm.at > now) {
            return false;
        }
        due.push_back(alarm);
        return true;
    });
    for (const Alarm& alarm : due) {
        remove(alarm.opId);
        // The row has just become due: the coordinator drains it now rather than at its next pass.
        kick(alarm.accountId);
    }
    armTimer();
}

void PendingSends::kick(std::int64_t accountId)
{
    if (MailService* mail = context_.mail()) {
        mail->kick(accountId);
    }
}

void PendingSends::remove(std::int64_t opId)
{
    // An undone send still has its alarm, so the entry may be gone already; the signal is sent
    // only when something was removed.
    if (std::erase_if(entries_, [opId](const PendingSend& entry) { return entry.opId == opId; }) > 0) {
        emit entriesChanged();
    }
}

void PendingSends::undoSend(const PendingSend& pending, QObject* receiver, Done done)
{
    QPointer<QObject> target(receiver ? receiver : this);
    // Copied because `pending` may refer to an entry in entries_, which can be gone before the
    // answer comes.
    const std::int64_t opId = pending.opId;
    const MailStore* store = context_.store();
    // A second undo of the same send, while the first is under way, gets nothing at once and shows
    // no notice. The store is checked first, so a missing one leaves no id behind in undoing_.
    if (!store || !undoing_.insert(opId).second) {
        done(std::nullopt);
        return;
    }
    postWork<std::optional<std::int64_t>>(
        work_, this, [store = *store, opId](std::stop_token) { return SendStore(store).cancelSend(opId); },
        [this, target, opId, done = std::move(done)](const AsyncResult<std::optional<std::int64_t>>& result) {
            // Cleared whatever the outcome, so an undo that failed can be tried again.
            undoing_.erase(opId);
            std::optional<std::int64_t> draftId;
            if (!result.succeeded()) {
                Log::error("compose",
                    "Sändningen " + std::to_string(opId) + " kunde inte ångras: " + Log::describe(result.error()));
                notices_.show(qtTrId("compose.undo.failed"), Notice::Style::failure);
            } else if (!result.value()) {
                // The send had started (or is gone); the store logged which.
                notices_.show(qtTrId("compose.undo.tooLate"), Notice::Style::failure);
            } else {
                // Only here has the store given the draft back, so only here does the banner go
                // and the draft count get read again.
                draftId = result.value();
                remove(opId);
                openDrafts_.refresh();
            }
            // The notices and the list are the program's and are updated regardless; only the
            // answer depends on the receiver still being there.
            if (target) {
                done(draftId);
            }
        });
}

}  // namespace corvane
