#include "Storage/MessageStore.h"

#include "Platform/Clock.h"
#include "Database/Connection.h"
#include "Storage/Records.h"
#include "Storage/SearchIndex.h"

namespace corvane {

MessageStore::MessageStore(MailStore store)
    : store_(std::move(store))
{
}

void MessageStore::recount(Connection& db, const std::set<std::int64_t>& mailboxIds)
{
    if (mailboxIds.empty()) {
        return;
    }
    // Counted from the rows, never adjusted, so the counters match the rows after every write.
    // Messages waiting in the screener are not unread yet; snoozed ones are. Only the mailbox's
    // own links are walked (each probed in the small index of unseen ids), so the cost follows
    // the mailbox's size rather than all unread mail; the few screener-held ones are taken off.
    Statement statement = db.prepare(R"sql(
        UPDATE mailbox SET
            unread_count = (
                SELECT COUNT(*) FROM message_mailbox mm
                WHERE mm.mailbox_id = ?1
                  AND EXISTS (SELECT 1 FROM message m INDEXED BY message_unseen
                              WHERE m.id = mm.message_id AND m.is_seen = 0)
            ) - (
                SELECT COUNT(*) FROM message m INDEXED BY message_screener
                WHERE m.screener_state = 'pending' AND m.is_seen = 0
                  AND EXISTS (SELECT 1 FROM message_mailbox mm WHERE mm.message_id = m.id AND mm.mailbox_id = ?1)
            ),
            total_count = (SELECT COUNT(*) FROM message_mailbox WHERE mailbox_id = ?1)
        WHERE id = ?1
    )sql");
    for (const std::int64_t mailboxId : mailboxIds) {
        statement.reset();
        statement.bind(1, mailboxId);
        statement.run();
    }
}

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
        count.step();
        const std::int64_t messages = count.columnInt64(0);
        const std::int64_t unread = count.columnInt64(1);
        const std::string lastDate = count.columnText(2);
        count.reset();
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

std::vector<std::int64_t> MessageStore::mailboxIds(Connection& db, std::int64_t messageId)
{
    Statement statement = db.prepare("SELECT mailbox_id FROM message_mailbox WHERE message_id = ?");
    statement.bind(1, messageId);
    std::vector<std::int64_t> ids;
    while (statement.step()) {
        ids.push_back(statement.columnInt64(0));
    }
    return ids;
}

void MessageStore::setSeen(std::int64_t messageId, bool seen) const
{
    store_.database()->writer().write([&](Connection& db) {
        db.execute("UPDATE message SET is_seen = ? WHERE id = ?", seen, messageId);
        const auto linked = mailboxIds(db, messageId);
        recount(db, std::set<std::int64_t>(linked.begin(), linked.end()));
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
    store_.database()->writer().write([&](Connection& db) {
        // Read before the delete: the cascade takes the links with the message.
        const auto linked = mailboxIds(db, id);
        db.execute("DELETE FROM message WHERE id = ?", id);
        recount(db, std::set<std::int64_t>(linked.begin(), linked.end()));
    });
}

Message MessageStore::save(Message message, const std::vector<std::int64_t>& mailboxIds,
    const std::map<std::int64_t, std::int64_t>& uids) const
{
    store_.database()->writer().write([&](Connection& db) {
        corvane::save(db, message);
        const std::int64_t messageId = *message.id;
        const auto previous = MessageStore::mailboxIds(db, messageId);
        std::set<std::int64_t> touched(previous.begin(), previous.end());

        db.execute("DELETE FROM message_mailbox WHERE message_id = ?", messageId);
        for (const std::int64_t mailboxId : mailboxIds) {
            const auto uid = uids.find(mailboxId);
            insert(db,
                MessageMailbox{
                    .messageId = messageId,
                    .mailboxId = mailboxId,
                    .uid = uid != uids.end() ? std::optional<std::int64_t>(uid->second) : std::nullopt,
                });
            touched.insert(mailboxId);
        }
        recount(db, touched);
    });
    return message;
}

std::vector<std::int64_t> MessageStore::insertBatch(const std::vector<BatchItem>& items) const
{
    if (items.empty()) {
        return {};
    }
    const auto indexedAt = store_.clock().now();
    return store_.database()->writer().write([&](Connection& db) {
        std::vector<std::int64_t> ids;
        ids.reserve(items.size());
        std::set<std::int64_t> touched;
        SearchIndex::Writer entries(db, indexedAt);
        for (const BatchItem& item : items) {
            Message message = item.message;
            insert(db, message);
            const std::int64_t messageId = *message.id;
            ids.push_back(messageId);
            for (const std::int64_t mailboxId : item.mailboxIds) {
                insert(db, MessageMailbox{.messageId = messageId, .mailboxId = mailboxId, .uid = std::nullopt});
                touched.insert(mailboxId);
            }
            if (item.document) {
                entries.add(messageId, *item.document);
            }
        }
        recount(db, touched);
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
