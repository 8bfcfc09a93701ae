#include "Queue/QueueStore.h"

#include "Database/Connection.h"
#include "Senders/SenderPolicyStore.h"
#include "Storage/AppDatabase.h"
#include "Storage/MessageStore.h"
#include "Storage/Records.h"

#include <algorithm>
#include <variant>

namespace corvane {

namespace {

using TimePoint = std::chrono::system_clock::time_point;

std::optional<std::int64_t> placementOrigin(const MailAction& action)
{
    if (const auto* move = std::get_if<MailAction::Move>(&action.value)) {
        return move->from;
    }
    if (const auto* archive = std::get_if<MailAction::Archive>(&action.value)) {
        return archive->from;
    }
    if (const auto* trash = std::get_if<MailAction::Trash>(&action.value)) {
        return trash->from;
    }
    return std::nullopt;
}

bool messageExists(Connection& db, std::int64_t messageId)
{
    Statement statement = db.prepare("SELECT 1 FROM message WHERE id = ?");
    statement.bind(1, messageId);
    return statement.step();
}

// The account of the row `query` selects by id.
std::optional<std::int64_t> accountOf(Connection& db, const char* query, std::int64_t id)
{
    Statement statement = db.prepare(query);
    statement.bind(1, id);
    if (!statement.step()) {
        return std::nullopt;
    }
    return statement.columnInt64(0);
}

// The mailbox a move or label puts the message in; nothing for every other action.
std::optional<std::int64_t> destination(const MailAction& action)
{
    if (const auto* move = std::get_if<MailAction::Move>(&action.value)) {
        return move->to;
    }
    if (const auto* label = std::get_if<MailAction::Label>(&action.value)) {
        return label->mailboxId;
    }
    return std::nullopt;
}

// The same action with `from` as a placement's origin; any other action unchanged.
MailAction withOrigin(const MailAction& action, std::optional<std::int64_t> from)
{
    if (const auto* move = std::get_if<MailAction::Move>(&action.value)) {
        return MailAction::move(from, move->to);
    }
    if (std::holds_alternative<MailAction::Archive>(action.value)) {
        return MailAction::archive(from);
    }
    if (std::holds_alternative<MailAction::Trash>(action.value)) {
        return MailAction::trash(from);
    }
    return action;
}

// Folds the action into the message's pending entries (removing those it replaces from the list
// and the table) and returns what is to be queued in their place: at most one pending "seen" and
// one "flag" per message, and one placement for a chain of moves. Running and failed entries are
// never touched: the runner or the user owns them.
MailAction coalesce(Connection& db, const MailAction& action, std::vector<QueuedAction>& pending)
{
    const MailAction::Kind kind = action.kind();
    const bool replacesSameKind = kind == MailAction::Kind::seen || kind == MailAction::Kind::flag;
    for (auto entry = pending.begin(); entry != pending.end();) {
        if (action.isPlacement() && entry->action.isPlacement()) {
            deleteByKey<PendingOperation>(db, entry->id);
            const MailAction folded = QueueStore::merged(entry->action, action);
            pending.erase(entry);
            return folded;
        }
        if (replacesSameKind && entry->action.kind() == kind) {
            deleteByKey<PendingOperation>(db, entry->id);
            entry = pending.erase(entry);
            continue;
        }
        ++entry;
    }
    return action;
}

bool coalesces(const MailAction& action)
{
    return action.isPlacement() || action.kind() == MailAction::Kind::seen || action.kind() == MailAction::Kind::flag;
}

}  // namespace

MailAction QueueStore::merged(const MailAction& earlier, const MailAction& later)
{
    const std::optional<std::int64_t> origin = placementOrigin(earlier);
    if (std::holds_alternative<MailAction::Trash>(later.value)) {
        return MailAction::trash(origin);
    }
    if (std::holds_alternative<MailAction::Archive>(later.value)) {
        return MailAction::archive(origin);
    }
    if (const auto* move = std::get_if<MailAction::Move>(&later.value)) {
        return MailAction::move(origin, move->to);
    }
    return later;
}

std::optional<std::int64_t> QueueStore::enqueue(Connection& db, MailboxCounters::Changes& counters,
    const MailAction& action, std::int64_t accountId, std::optional<std::int64_t> messageId,
    std::optional<TimePoint> notBefore, TimePoint now)
{
    return Batch(db, counters, accountId, now).enqueue(action, messageId, notBefore);
}

QueueStore::Batch::Batch(Connection& db, MailboxCounters::Changes& counters, std::int64_t accountId, TimePoint now)
    : db_(db)
    , counters_(counters)
    , accountId_(accountId)
    , now_(now)
{
}

void QueueStore::Batch::forget()
{
    pending_.reset();
}

std::optional<std::int64_t> QueueStore::Batch::enqueue(
    const MailAction& action, std::optional<std::int64_t> messageId, std::optional<TimePoint> notBefore)
{
    if (const auto* send = std::get_if<MailAction::Send>(&action.value)) {
        // Before anything is written, so a refused sender leaves no trace.
        SenderPolicyStore::verifySender(db_, send->message.from.address, accountId_);
    }
    MailAction queued = action;
    if (messageId) {
        if (!messageExists(db_, *messageId)) {
            return std::nullopt;
        }
        if (coalesces(action)) {
            if (!pending_) {
                pending_.emplace();
                for (QueuedAction& entry : queuedActions(db_, accountId_)) {
                    if (entry.messageId && entry.state == QueuedAction::State::pending) {
                        (*pending_)[*entry.messageId].push_back(std::move(entry));
                    }
                }
            }
            queued = coalesce(db_, action, (*pending_)[*messageId]);
        }
        // The earlier part of a chain is already applied, so the local tables take this step
        // alone. On folder accounts that is the same as applying the merged action; on Gmail,
        // where a move swaps only the label it names, the merged move would leave the label in
        // between behind (a move from A to B and back would show the message under B for good).
        applyLocally(db_, action, accountId_, *messageId, counters_);
        if (const auto* move = std::get_if<MailAction::Move>(&queued.value); move && move->from == move->to) {
            // The user's moves cancel out: the server has nothing to do.
            return std::nullopt;
        }
    }
    PendingOperation row{
        .accountId = accountId_,
        .op = std::string(toString(queued.kind())),
        .payload = encode(QueuePayload{
            .messageId = messageId, .action = queued, .state = QueuedAction::State::pending, .notBefore = notBefore}),
        .attempts = 0,
        .lastError = std::nullopt,
        .createdAt = now_,
    };
    insert(db_, row);
    if (messageId && pending_) {
        (*pending_)[*messageId].push_back(QueuedAction{.id = *row.id,
            .accountId = accountId_,
            .messageId = messageId,
            .action = queued,
            .notBefore = notBefore,
            .createdAt = now_});
    }
    return row.id;
}

std::optional<std::int64_t> QueueStore::enqueue(
    const MailAction& action, std::int64_t accountId, std::optional<std::int64_t> messageId) const
{
    return store_.database()->countedWrite([&](Connection& db, MailboxCounters::Changes& counters) {
        return enqueue(db, counters, action, accountId, messageId, std::nullopt, store_.clock().now());
    });
}

std::set<std::int64_t> QueueStore::enqueueForMessages(const MailAction& action,
    const std::vector<std::int64_t>& messageIds, std::optional<std::int64_t> shownMailbox) const
{
    return store_.database()->countedWrite([&](Connection& db, MailboxCounters::Changes& counters) {
        const TimePoint now = store_.clock().now();
        const std::optional<std::int64_t> target = destination(action);
        const std::optional<std::int64_t> targetAccount
            = target ? accountOf(db, "SELECT account_id FROM mailbox WHERE id = ?", *target) : std::nullopt;
        std::set<std::int64_t> accounts;
        for (const std::int64_t messageId : messageIds) {
            const std::optional<std::int64_t> accountId
                = accountOf(db, "SELECT account_id FROM message WHERE id = ?", messageId);
            if (!accountId || (target && targetAccount != accountId)) {
                continue;
            }
            std::optional<std::int64_t> origin;
            if (shownMailbox && action.isPlacement()) {
                if (MessageStore::mailboxIds(db, messageId).contains(*shownMailbox)) {
                    origin = shownMailbox;
                }
            }
            enqueue(db, counters, withOrigin(action, origin), *accountId, messageId, std::nullopt, now);
            accounts.insert(*accountId);
        }
        return accounts;
    });
}

}  // namespace corvane
