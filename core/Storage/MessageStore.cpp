/*
 * Changes stored messages singly or in bulk and keeps mailbox and thread counts in line with them.
 * Writes that can move a mailbox counter go through countedWrite, whose lambda changes the rows
 * and names the mailboxes to recount, while flags and settings use the plain writer and lookups
 * use the reader. The static methods take a Connection instead, so they can run inside a read or
 * write the caller already has open. A write that changes a message's links has to name each
 * mailbox the message left or joined, or that mailbox's counter goes stale.
 */
#include "Storage/MessageStore.h"

#include "Database/Connection.h"
#include "Platform/Clock.h"
#include "Storage/AppDatabase.h"
#include "Storage/Records.h"
#include "Storage/SearchIndex.h"

namespace corvane {

MessageStore::MessageStore(MailStore store)
    : store_(std::move(store))
{
}

// Runs on the caller's connection as part of the caller's write, so it has to come after the
// message rows have changed. The three statements are prepared once and reused for each id.
void MessageStore::recountThreads(Connection& db, const std::set<std::int64_t>& ids)
{
    if (ids.empty()) {
        return;
    }
    // Counted from the rows through message_thread. Unlike the mailbox counters, the unread
    // count does not look at the screener. Stored dates are fixed-width UTC text, so the
    // greatest text is the latest date.
    Statement count
        = db.prepare("SELECT COUNT(*), COALESCE(SUM(is_seen = 0), 0), MAX(date) FROM message WHERE thread_id = ?");
    Statement update = db.prepare("UPDATE thread SET message_count = ?, unread_count = ?, last_date = ? WHERE id = ?");
    Statement remove = db.prepare("DELETE FROM thread WHERE id = ?");
    for (const std::int64_t id : ids) {
        count.reset();
        count.bind(1, id);
        // An aggregate without GROUP BY gives one row even when nothing matches, so the result of
        // the step needs no check. Three messages with one unseen give 3 and 1; a thread without
        // messages gives 0, 0 and a NULL date.
        count.step();
        const std::int64_t messages = count.columnInt64(0);
        const std::int64_t unread = count.columnInt64(1);
        const std::string lastDate = count.columnText(2);
        count.reset();
        // thread.last_date is NOT NULL and an empty thread has no latest date, so its row is
        // removed, not updated.
        if (messages == 0) {
            remove.reset();
            remove.bind(1, id);
            remove.run();
        } else {
            update.reset();
            update.bindAll(messages, unread, lastDate, id);
            update.run();
        }
    }
}

std::set<std::int64_t> MessageStore::mailboxIds(Connection& db, std::int64_t messageId)
{
    Statement statement = db.prepare("SELECT mailbox_id FROM message_mailbox WHERE message_id = ?");
    statement.bind(1, messageId);
    std::set<std::int64_t> ids;
    while (statement.step()) {
        ids.insert(statement.columnInt64(0));
    }
    return ids;
}

void MessageStore::setSeen(std::int64_t messageId, bool seen) const
{
    store_.database()->countedWrite([&](Connection& db, MailboxCounters::Changes& counters) {
        db.execute("UPDATE message SET is_seen = ? WHERE id = ?", seen, messageId);
        for (const std::int64_t mailboxId : mailboxIds(db, messageId)) {
            counters.recountFully(mailboxId);
        }
    });
}

void MessageStore::setFlagged(std::int64_t messageId, bool flagged) const
{
    // Flagged messages are counted on demand, so no counter changes.
    store_.database()->writer().write(
        [&](Connection& db) { db.execute("UPDATE message SET is_flagged = ? WHERE id = ?", flagged, messageId); });
}

std::optional<std::string> MessageStore::setting(const std::string& key) const
{
    return store_.database()->reader().read([&](Connection& db) -> std::optional<std::string> {
        auto row = fetchByKey<Setting>(db, key);
        if (!row) {
            return std::nullopt;
        }
        // A missing key gives nothing, which a caller can tell apart from a stored JSON null.
        return std::move(row->valueJson);
    });
}

void MessageStore::setSetting(const std::string& key, const std::string& json) const
{
    store_.database()->writer().write(
        [&](Connection& db) { corvane::save(db, Setting{.key = key, .valueJson = json}); });
}

void MessageStore::deleteMessage(std::int64_t id) const
{
    store_.database()->countedWrite([&](Connection& db, MailboxCounters::Changes& counters) {
        // Read before the delete: the cascade takes the links with the message.
        for (const std::int64_t mailboxId : mailboxIds(db, id)) {
            // The message still exists here, so the code relies on the counting itself being done
            // after the delete below.
            counters.recountFully(mailboxId);
        }
        db.execute("DELETE FROM message WHERE id = ?", id);
    });
}

Message MessageStore::save(Message message, const std::vector<std::int64_t>& mailboxIds,
    const std::map<std::int64_t, std::int64_t>& uids) const
{
    store_.database()->countedWrite([&](Connection& db, MailboxCounters::Changes& counters) {
        corvane::save(db, message);
        const std::int64_t messageId = *message.id;
        // The old links are read before they are replaced. If the message moves from mailboxes 1
        // and 2 to 2 and 3, mailbox 1 is named only here and mailbox 3 only in the loop below. The
        // class name is needed because the parameter mailboxIds hides the static method.
        for (const std::int64_t mailboxId : MessageStore::mailboxIds(db, messageId)) {
            counters.recountFully(mailboxId);
        }

        db.execute("DELETE FROM message_mailbox WHERE message_id = ?", messageId);
        // A mailbox listed twice would break the primary key (message_id, mailbox_id), so the list
        // must hold distinct ids.
        for (const std::int64_t mailboxId : mailboxIds) {
            const auto uid = uids.find(mailboxId);
            insert(db,
                MessageMailbox{
                    .messageId = messageId,
                    .mailboxId = mailboxId,
                    .uid = uid != uids.end() ? std::optional<std::int64_t>(uid->second) : std::nullopt,
                });
            counters.recountFully(mailboxId);
        }
    });
    return message;
}

std::vector<std::int64_t> MessageStore::insertBatch(const std::vector<BatchItem>& items) const
{
    if (items.empty()) {
        return {};
    }
    const auto indexedAt = store_.clock().now();
    return store_.database()->countedWrite([&](Connection& db, MailboxCounters::Changes& counters) {
        std::vector<std::int64_t> ids;
        ids.reserve(items.size());
        SearchIndex::Writer entries(db, indexedAt);
        for (const BatchItem& item : items) {
            // The items are const and the insert fills in the new id, so it works on a copy.
            Message message = item.message;
            insert(db, message);
            const std::int64_t messageId = *message.id;
            ids.push_back(messageId);
            for (const std::int64_t mailboxId : item.mailboxIds) {
                insert(db, MessageMailbox{.messageId = messageId, .mailboxId = mailboxId, .uid = std::nullopt});
                counters.recountFully(mailboxId);
            }
            if (item.document) {
                entries.add(messageId, *item.document);
            }
        }
        // The flush belongs inside the lambda, so that the search entries are written together
        // with their messages.
        entries.flush();
        return ids;
    });
}

std::optional<Message> MessageStore::message(std::int64_t id) const
{
    return store_.database()->reader().read([&](Connection& db) { return message(db, id); });
}

std::optional<Message> MessageStore::message(Connection& db, std::int64_t id)
{
    return fetchByKey<Message>(db, id);
}

}  // namespace corvane
