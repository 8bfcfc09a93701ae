#pragma once

#include "CoreModel/PendingOperation.h"
#include "CoreModel/QueueSummary.h"
#include "Queue/MailAction.h"
#include "Queue/QueuePayload.h"
#include "Queue/QueuedAction.h"
#include "Storage/MailStore.h"
#include "Storage/MailboxCounters.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvane {

class Connection;

// The offline queue's rows (pending_op): payload coding, listing, enqueue with coalescing, the
// runner's bookkeeping, and the local application and replay of queued actions.
class QueueStore {
public:
    using QueueSummary = corvane::QueueSummary;

    explicit QueueStore(MailStore store);

    // Payload, local application and replay (QueueStorePayload.cpp, QueueStoreLocalApplication.cpp,
    // QueueStoreReplay.cpp)
    // The payload's compact JSON text; throws JsonCodingError for text that is not UTF-8.
    static std::string encode(const QueuePayload& payload);
    // Nothing for a row without an id or whose payload does not decode; never throws for it.
    static std::optional<QueuedAction> decode(const PendingOperation& row);
    // The decodable rows of the account (of every account without one) in execution order. A row
    // whose payload does not decode is left out silently; one with a column of the wrong type is
    // left out and logged, and neither fails the listing.
    static std::vector<QueuedAction> queuedActions(Connection& db, std::optional<std::int64_t> accountId);
    // Applies the action to the message's local rows, recounts its thread and records what it
    // changed in the mailbox counters into `counters`, which the caller applies in the same write.
    // Nothing for a missing message.
    static void applyLocally(Connection& db, const MailAction& action, std::int64_t accountId, std::int64_t messageId,
        MailboxCounters::Changes& counters);
    // Where a move, archive or trash puts the message: nothing when it stays where it is (no
    // mailbox of the role, or not a placement), an empty inner value when it only leaves its
    // folders, otherwise the destination mailbox.
    static std::optional<std::optional<std::int64_t>> placementTarget(
        Connection& db, const MailAction& action, std::int64_t accountId, bool isGmail);
    // Applies again, in queue order, the account's actions that have not failed and name one of
    // the messages, recording their counter changes into `counters` as applyLocally does.
    static void reapplyQueuedActions(Connection& db, std::int64_t accountId, const std::set<std::int64_t>& messageIds,
        MailboxCounters::Changes& counters);
    // The messages named by the account's actions that have not failed.
    static std::set<std::int64_t> messagesWithQueuedActions(Connection& db, std::int64_t accountId);

    // Enqueue and bookkeeping (QueueStoreEnqueue.cpp, QueueStoreBookkeeping.cpp)
    // Checks a send's sender, folds the action into the message's pending ones, applies it locally
    // (its counter changes recorded into `counters`, for the caller to apply in the same write)
    // and queues it; now stamps created_at. Nothing when no row was written (a message that is
    // gone, or moves that cancel out). Throws the sender check's error before writing anything.
    static std::optional<std::int64_t> enqueue(Connection& db, MailboxCounters::Changes& counters,
        const MailAction& action, std::int64_t accountId, std::optional<std::int64_t> messageId,
        std::optional<std::chrono::system_clock::time_point> notBefore, std::chrono::system_clock::time_point now);
    // The static form in one write of its own, on the store's clock, with no start time.
    std::optional<std::int64_t> enqueue(
        const MailAction& action, std::int64_t accountId, std::optional<std::int64_t> messageId) const;
    // What the user did to messages of a list that shows `shownMailbox` (nothing for a view that
    // is no single mailbox), in one write on the store's clock with no start time: each message
    // that still exists is applied and queued for its own account, in the order given. A
    // placement's origin is the shown mailbox for a message linked to it and none for any other
    // (the action's own origin is not read), so no engine takes a folder the message is not in for
    // its source. A move or label to a mailbox of another account, or to none, leaves the message
    // alone. Returns the accounts of the messages acted on, to be woken.
    std::set<std::int64_t> enqueueForMessages(const MailAction& action, const std::vector<std::int64_t>& messageIds,
        std::optional<std::int64_t> shownMailbox) const;
    class Batch;
    // The one action standing for the earlier and then the later one: a chain of placements keeps
    // the first one's origin and ends where the last one ends.
    static MailAction merged(const MailAction& earlier, const MailAction& later);
    static QueueSummary queueSummary(Connection& db);
    // The static listing in one read.
    std::vector<QueuedAction> queuedActions(std::optional<std::int64_t> accountId) const;
    // Claims a pending row (running, one more attempt, no start time; a send is marked as tried
    // for good); false when the row is gone, undecodable or not pending.
    bool markRunning(std::int64_t id) const;
    // Records (or with nothing clears) the server draft on the account's queued sends of the
    // message with this Message-ID.
    void setRemoteDraft(
        std::int64_t accountId, const std::string& messageIdHeader, const std::optional<std::string>& draftId) const;
    // The server draft recorded on a queued send of the message; nothing when none is.
    std::optional<std::string> remoteDraft(std::int64_t accountId, const std::string& messageIdHeader) const;
    // Deletes the row whatever it holds.
    void completeAction(std::int64_t id) const;
    // Back to pending, not before the store clock's now plus the delay; a failure that does not
    // count takes back the attempt markRunning added.
    void retryAction(std::int64_t id, double afterSeconds, const std::string& error, bool countsAsAttempt) const;
    // A send is left failed for the user; any other row is deleted and its local change stays.
    void failAction(std::int64_t id, const std::string& error) const;
    // A failed row becomes pending again with a fresh attempt count; any other row stays as it is.
    void retryFailed(std::int64_t id) const;
    // Deletes the row; a discarded send's draft goes back to editing.
    void discardAction(std::int64_t id) const;
    // Puts the rows a stopped program left running back to pending and returns the ids of the
    // sends among them, which may or may not have gone out.
    std::vector<std::int64_t> recoverInterruptedActions() const;
    // After the server refused a placement for good: puts the message back in the folder its IMAP
    // remote id names, or, when that cannot be known, clears the account's provider cursors so
    // the next sync brings the server's placement back. Nothing for a message that is gone.
    void restoreServerPlacement(std::int64_t messageId) const;

private:
    MailStore store_;
};

// Many enqueues of one account inside the caller's write, as enqueue() does them one by one, but
// with the account's queue read once: a run that queues thousands of actions does not read the
// whole queue again for each. Only this batch may change the account's rows while it is in use.
class QueueStore::Batch {
public:
    Batch(Connection& db, MailboxCounters::Changes& counters, std::int64_t accountId,
        std::chrono::system_clock::time_point now);

    std::optional<std::int64_t> enqueue(const MailAction& action, std::optional<std::int64_t> messageId,
        std::optional<std::chrono::system_clock::time_point> notBefore = std::nullopt);
    // After the caller rolled back part of what the batch wrote: the next action reads the queue again.
    void forget();

private:
    Connection& db_;
    MailboxCounters::Changes& counters_;
    const std::int64_t accountId_;
    const std::chrono::system_clock::time_point now_;
    // The pending rows of each message, in queue order, once read.
    std::optional<std::unordered_map<std::int64_t, std::vector<QueuedAction>>> pending_;
};

}  // namespace corvane
