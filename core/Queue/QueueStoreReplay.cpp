#include "Queue/QueueStore.h"

namespace corvane {

void QueueStore::reapplyQueuedActions(Connection& db, std::int64_t accountId, const std::set<std::int64_t>& messageIds,
    MailboxCounters::Changes& counters)
{
    if (messageIds.empty()) {
        return;
    }
    // Queue order, exactly as at enqueue time, so a fresh server copy ends where the user's
    // pending changes left it. A failed send waits for the user and changes nothing.
    for (const QueuedAction& entry : queuedActions(db, accountId)) {
        if (entry.state == QueuedAction::State::failed || !entry.messageId || !messageIds.contains(*entry.messageId)) {
            continue;
        }
        applyLocally(db, entry.action, accountId, *entry.messageId, counters);
    }
}

std::set<std::int64_t> QueueStore::messagesWithQueuedActions(Connection& db, std::int64_t accountId)
{
    std::set<std::int64_t> ids;
    for (const QueuedAction& entry : queuedActions(db, accountId)) {
        if (entry.state != QueuedAction::State::failed && entry.messageId) {
            ids.insert(*entry.messageId);
        }
    }
    return ids;
}

}  // namespace corvane
