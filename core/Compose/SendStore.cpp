/*
 * Moves a draft into the offline queue as a send row and takes such a row back out again. Each
 * direction runs as a single database write that first checks the stored state and then changes
 * the draft, the queue row and the follow-up reminder together, so the three stay in step. The row
 * id returned by queueing is what withdrawing takes, and the draft id inside the queued message
 * leads back to the draft. Withdrawing works while the row is still pending, which the undo window
 * normally ensures by delaying the row's start.
 */
#include "Compose/SendStore.h"

#include "Automation/FollowUpStore.h"
#include "Automation/ScheduledSend.h"
#include "Automation/ScheduledSendError.h"
#include "Coding/StoredForms.h"
#include "Compose/DraftError.h"
#include "Compose/DraftFiles.h"
#include "Compose/DraftQueueRows.h"
#include "Compose/DraftRecords.h"
#include "Compose/DraftStore.h"
#include "Database/Connection.h"
#include "Database/Statement.h"
#include "Platform/Clock.h"
#include "Platform/Log.h"
#include "Queue/QueueStore.h"
#include "Senders/SenderPolicyStore.h"
#include "Storage/Records.h"

#include <cmath>
#include <variant>

namespace corvane {

namespace {

// Seconds as the caller gave them, read as 0 when negative or not a number, and kept within a
// century so the time arithmetic cannot overflow.
double boundedSeconds(double seconds)
{
    constexpr double century = 100.0 * 365.25 * 24 * 3600;
    // The comparison is negated because NaN compares false with everything: a plain "seconds <= 0"
    // would let it through to the clock arithmetic.
    if (!(seconds > 0)) {
        return 0;
    }
    return std::min(seconds, century);
}

// The parent when it is a stored message of the draft's own account.
std::optional<std::int64_t> replyingTo(Connection& db, const Draft& draft)
{
    if (!draft.parentMessageId) {
        return std::nullopt;
    }
    Statement statement = db.prepare("SELECT account_id FROM message WHERE id = ?");
    statement.bindAll(*draft.parentMessageId);
    // A parent that has been deleted, or that sits in another account, is left out of the send
    // rather than making it fail.
    if (statement.step() && statement.columnInt64(0) == draft.accountId) {
        return draft.parentMessageId;
    }
    return std::nullopt;
}

std::string withdrawalRefused(std::int64_t opId, const std::string& reason)
{
    return "Sändningen " + std::to_string(opId) + " kunde inte ångras: " + reason;
}

}  // namespace

SendStore::SendStore(MailStore store)
    : store_(std::move(store))
{
}

std::int64_t SendStore::sendDraft(std::int64_t id, double delay, std::optional<TimePoint> scheduledAt,
    std::optional<double> followUpAfter, TimePoint now) const
{
    const double undoSeconds = boundedSeconds(delay);
    const TimePoint undoEnd = Clock::after(now, undoSeconds);
    // Measured against the end of the undo window, not against now: with a delay of 10 at
    // 12:00:00, a schedule of 12:00:10 is refused and 12:00:11 is accepted.
    if (scheduledAt && *scheduledAt <= undoEnd) {
        throw ScheduledSendError::timeInPast();
    }
    return store_.database()->writer().write([&](Connection& db) {
        // Read inside the write, so the state check and the change to sending belong together: a
        // second call for the same draft finds it no longer editing and queues nothing.
        auto draft = fetchByKey<Draft>(db, id);
        if (!draft || draft->state != Draft::State::editing) {
            throw DraftError::notFound();
        }
        if (draft->to.empty() && draft->cc.empty() && draft->bcc.empty()) {
            throw DraftError::noRecipients();
        }
        SenderPolicyStore::verifySender(db, draft->fromEmail, draft->accountId);
        // A copy already on the server stays until the send has gone out.
        DraftStore::removePendingDraftUploads(db, id);
        const std::optional<std::int64_t> parent = replyingTo(db, *draft);

        draft->state = Draft::State::sending;
        draft->updatedAt = now;
        update(db, *draft);

        // The draft is already stored as sending when the attachments are checked; a throw from
        // here on rolls that back with the rest of the write.
        MIME::OutgoingMessage outgoing = draft->outgoing(now);
        DraftFiles::of(store_).checkAttachments(outgoing.attachments, draft->filesDirectory);
        TimePoint sendAt = undoEnd;
        if (scheduledAt) {
            const auto account = fetchByKey<Account>(db, draft->accountId);
            // An account row that cannot be found counts as local, so the queue itself then holds
            // the message until its time.
            const auto mode = account ? ScheduledSend::mode(account->kind, account->email) : ScheduledSend::Mode::local;
            outgoing.scheduledAt = scheduledAt;
            if (mode == ScheduledSend::Mode::provider) {
                // The row runs after the undo window; the server holds the message until then.
                outgoing.providerScheduled = true;
            } else {
                sendAt = *scheduledAt;
            }
        }
        const std::int64_t opId = DraftQueueRows::insert(
            db, draft->accountId, MailAction::send(outgoing, parent), store_.clock().now(), sendAt);
        // The base time is the scheduled one when there is one, even where the row itself runs
        // earlier. With a schedule of 15:00 held by the provider and an undo window ending at
        // 12:00:10, the reminder gets 15:00.
        if (followUpAfter && boundedSeconds(*followUpAfter) > 0) {
            FollowUpStore::insertFollowUp(
                db, draft->accountId, outgoing, scheduledAt.value_or(sendAt), boundedSeconds(*followUpAfter), now);
        }
        return opId;
    });
}

std::optional<std::int64_t> SendStore::cancelSend(std::int64_t opId) const
{
    return store_.database()->writer().write([&](Connection& db) -> std::optional<std::int64_t> {
        const auto row = fetchByKey<PendingOperation>(db, opId);
        if (!row) {
            Log::info("compose", withdrawalRefused(opId, "raden finns inte längre"));
            return std::nullopt;
        }
        const auto queued = QueueStore::decode(*row);
        // Points into queued, which therefore has to stay alive for as long as send is used, also
        // after the row is deleted.
        const auto* send = queued ? std::get_if<MailAction::Send>(&queued->action.value) : nullptr;
        if (!send) {
            Log::warning(
                "compose", withdrawalRefused(opId, queued ? "raden är ingen sändning" : "raden kan inte läsas"));
            return std::nullopt;
        }
        // Checked in the same write as the delete, so the row cannot leave the pending state
        // between the two.
        if (queued->state != QueuedAction::State::pending) {
            Log::info("compose", withdrawalRefused(opId, "sändningen har redan börjat eller misslyckats"));
            return std::nullopt;
        }
        deleteByKey<PendingOperation>(db, opId);
        FollowUpStore::removeFollowUp(db, queued->accountId, send->message.messageId);
        const std::optional<std::int64_t> draftId = send->message.draftId;
        // A message without a draft id is withdrawn all the same, and the empty result then looks
        // like that of a refusal.
        if (draftId) {
            db.execute("UPDATE draft SET state = 'editing', updated_at = ? WHERE id = ?",
                StoredForms::formatDate(store_.clock().now()), *draftId);
        }
        return draftId;
    });
}

}  // namespace corvane
