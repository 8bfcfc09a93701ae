#include "Ingestion/Ingestion.h"

#include "Database/Connection.h"
#include "Queue/QueueStore.h"
#include "Storage/AppDatabase.h"
#include "Storage/MailboxCounters.h"
#include "Storage/MessageStore.h"

namespace corvane {

namespace {

struct StoredRow {
    std::int64_t id;
    std::optional<std::int64_t> threadId;
};

// Deletes the account's messages with these remote ids, sparing those that a queued action
// still names (it must run first; a later sync deletes them); records what that takes from the
// mailbox counters and recounts the threads.
void deleteSparingQueued(Connection& db, MailboxCounters::Changes& mailboxes, std::int64_t accountId,
    const std::vector<std::string>& remoteIds)
{
    const std::set<std::int64_t> queued = QueueStore::messagesWithQueuedActions(db, accountId);
    Statement select = db.prepare("SELECT id, thread_id, is_seen = 0 AND screener_state IS NOT 'pending' "
                                  "FROM message WHERE account_id = ? AND remote_id = ?");
    Statement links = db.prepare("SELECT mailbox_id FROM message_mailbox WHERE message_id = ?");
    Statement remove = db.prepare("DELETE FROM message WHERE id = ?");
    std::set<std::int64_t> threads;
    for (const std::string& remoteId : remoteIds) {
        select.reset();
        select.bindAll(accountId, remoteId);
        if (!select.step()) {
            continue;
        }
        const StoredRow row{select.columnInt64(0), select.optionalInt64(1)};
        const bool unread = select.columnInt64(2) != 0;
        select.reset();
        if (queued.contains(row.id)) {
            continue;
        }
        links.reset();
        links.bind(1, row.id);
        while (links.step()) {
            mailboxes.unlinked(links.columnInt64(0), unread);
        }
        if (row.threadId) {
            threads.insert(*row.threadId);
        }
        // The cascades take links, attachment rows and the rest; a trigger takes the search
        // entry. Blobs stay: the store is content-addressed and never deletes.
        remove.reset();
        remove.bind(1, row.id);
        remove.run();
    }
    MessageStore::recountThreads(db, threads);
}

}  // namespace

void Ingestion::deleteRemoteMessages(std::int64_t accountId, const std::vector<std::string>& remoteIds) const
{
    if (remoteIds.empty()) {
        return;
    }
    store_.database()->countedWrite([&](Connection& db, MailboxCounters::Changes& counters) {
        deleteSparingQueued(db, counters, accountId, remoteIds);
    });
}

std::int64_t Ingestion::removeFromSingleFolder(
    std::int64_t accountId, const std::vector<std::string>& remoteIds, std::int64_t mailboxId) const
{
    if (remoteIds.empty()) {
        return 0;
    }
    // The link is checked in the same write that deletes: checked in a read of its own, a message
    // that a concurrent sync moved to another folder in between would be deleted all the same.
    return store_.database()->countedWrite([&](Connection& db, MailboxCounters::Changes& counters) -> std::int64_t {
        Statement linked = db.prepare("SELECT EXISTS (SELECT 1 FROM message m "
                                      "JOIN message_mailbox mm ON mm.message_id = m.id "
                                      "WHERE m.account_id = ? AND m.remote_id = ? AND mm.mailbox_id = ?)");
        std::vector<std::string> stillLinked;
        for (const std::string& remoteId : remoteIds) {
            linked.reset();
            linked.bindAll(accountId, remoteId, mailboxId);
            if (linked.step() && linked.columnInt64(0) != 0) {
                stillLinked.push_back(remoteId);
            }
        }
        linked.reset();
        if (!stillLinked.empty()) {
            deleteSparingQueued(db, counters, accountId, stillLinked);
        }
        return static_cast<std::int64_t>(stillLinked.size());
    });
}

void Ingestion::renameRemoteId(std::int64_t messageId, const std::string& remoteId) const
{
    store_.database()->countedWrite([&](Connection& db, MailboxCounters::Changes& counters) {
        std::int64_t accountId = 0;
        {
            Statement account = db.prepare("SELECT account_id FROM message WHERE id = ?");
            account.bind(1, messageId);
            if (!account.step()) {
                return;
            }
            accountId = account.columnInt64(0);
        }

        std::optional<StoredRow> duplicate;
        {
            Statement other
                = db.prepare("SELECT id, thread_id FROM message WHERE account_id = ? AND remote_id = ? AND id != ?");
            other.bindAll(accountId, remoteId, messageId);
            if (other.step()) {
                duplicate = StoredRow{other.columnInt64(0), other.optionalInt64(1)};
            }
        }
        if (duplicate) {
            // A sync may have stored the message under its new remote id already. When a queued
            // action names that copy, it must not vanish under the action: the rename waits, and
            // a later sync of the old folder removes the stale row.
            if (QueueStore::messagesWithQueuedActions(db, accountId).contains(duplicate->id)) {
                return;
            }
            for (const std::int64_t mailboxId : MessageStore::mailboxIds(db, duplicate->id)) {
                counters.recountFully(mailboxId);
            }
            db.execute("DELETE FROM message WHERE id = ?", duplicate->id);
            if (duplicate->threadId) {
                MessageStore::recountThreads(db, {*duplicate->threadId});
            }
        }
        db.execute("UPDATE message SET remote_id = ? WHERE id = ?", remoteId, messageId);
    });
}

void Ingestion::removeMovedMessage(std::int64_t messageId, const std::string& remoteId) const
{
    store_.database()->countedWrite([&](Connection& db, MailboxCounters::Changes& counters) {
        Statement select = db.prepare("SELECT thread_id FROM message WHERE id = ? AND remote_id = ?");
        select.bindAll(messageId, remoteId);
        if (!select.step()) {
            return;
        }
        const std::optional<std::int64_t> threadId = select.optionalInt64(0);
        select.reset();
        for (const std::int64_t mailboxId : MessageStore::mailboxIds(db, messageId)) {
            counters.recountFully(mailboxId);
        }
        db.execute("DELETE FROM message WHERE id = ?", messageId);
        if (threadId) {
            MessageStore::recountThreads(db, {*threadId});
        }
    });
}

}  // namespace corvane
