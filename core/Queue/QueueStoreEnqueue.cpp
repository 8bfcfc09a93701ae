#include "Queue/QueueStore.h"

#include "Senders/SenderPolicyStore.h"
#include "Database/Connection.h"
#include "Storage/Records.h"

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

std::optional<std::int64_t> QueueStore::enqueue(Connection& db, const MailAction& action, std::int64_t accountId,
    std::optional<std::int64_t> messageId, std::optional<TimePoint> notBefore, TimePoint now)
{
    return Batch(db, accountId, now).enqueue(action, messageId, notBefore);
}

QueueStore::Batch::Batch(Connection& db, std::int64_t accountId, TimePoint now)
    : db_(db)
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
        applyLocally(db_, action, accountId_, *messageId);
        if (const auto* move = std::get_if<MailAction::Move>(&queued.value); move && move->from == move->to) {
            // The user's moves cancel out: the server has nothing to do.
            return std::nullopt;
        }
    }
    QueuePayload payload{
        .messageId = messageId, .action = queued, .state = QueuedAction::State::pending, .notBefore = notBefore};
    PendingOperation row{
        .accountId = accountId_,
        .op = std::string(toString(queued.kind())),
        .payload = encode(payload),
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
    return store_.database()->writer().write(
        [&](Connection& db) { return enqueue(db, action, accountId, messageId, std::nullopt, store_.clock().now()); });
}

}  // namespace corvane
