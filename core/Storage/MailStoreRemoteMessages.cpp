/*
 * Stores batches of messages from the server and answers lookups by message, mailbox and thread.
 * For a batch, one writer object merges each message with its stored row, saves it, replaces its
 * mailbox links and refreshes its search entry where needed, while collecting the mailboxes and
 * threads it touches. Queued user actions are then replayed, and the counts are rebuilt last from
 * the rows as they finally stand. All of this happens in a single transaction, so a failure leaves
 * none of the batch behind.
 */
#include "Storage/MailStore.h"

#include "MIME/MIME.h"
#include "Platform/Clock.h"
#include "Storage/Records.h"
#include "Storage/StoredForms.h"

#include <string_view>
#include <unordered_map>
#include <utility>

namespace corvane {

namespace {

using TimePoint = std::chrono::system_clock::time_point;

void appendPerson(std::string& text, const std::optional<std::string>& name, const std::string& address)
{
    if (!text.empty()) {
        text += ' ';
    }
    if (name) {
        text += *name;
        text += ' ';
    }
    text += address;
}

bool hasAddress(const std::string& address)
{
    // The triggers' rule: an address of spaces only is no address.
    return address.find_first_not_of(' ') != std::string::npos;
}

// One usable address is enough; an empty list has none.
bool hasAddress(const std::vector<EmailAddress>& list)
{
    for (const EmailAddress& entry : list) {
        if (hasAddress(entry.address)) {
            return true;
        }
    }
    return false;
}

// The statements of one batch, prepared once: a batch of a hundred messages would otherwise
// spend most of its time compiling the same SQL again.
class RemoteMessageWriter {
public:
    RemoteMessageWriter(Connection& db, std::int64_t accountId, TimePoint now)
        : db_(db)
        , accountId_(accountId)
        , now_(now)
        , selectStored_(db.prepare("SELECT * FROM message WHERE account_id = ? AND remote_id = ?"))
        , selectLinks_(db.prepare("SELECT mailbox_id FROM message_mailbox WHERE message_id = ?"))
        , selectThread_(db.prepare("SELECT id FROM thread WHERE account_id = ? AND remote_thread_id = ?"))
        , insertThread_(db.prepare("INSERT INTO thread (account_id, remote_thread_id, subject_norm, last_date, "
                                   "message_count, unread_count) VALUES (?, ?, ?, ?, 0, 0)"))
        , updateMessage_(db.prepare(detail::layoutOf<Message>().updateSql))
        , insertMessage_(db.prepare(detail::layoutOf<Message>().insertSql))
        , deleteLinks_(db.prepare("DELETE FROM message_mailbox WHERE message_id = ?"))
        , insertLink_(db.prepare(
              "INSERT OR IGNORE INTO message_mailbox (message_id, mailbox_id, uid) VALUES (?, ?, NULL)"))
        , deleteEntry_(db.prepare("DELETE FROM message_fts WHERE rowid = ?"))
        , insertEntry_(db.prepare("INSERT INTO message_fts (rowid, subject, from_text, to_text, body_text, "
                                  "attachment_names) VALUES (?, ?, ?, ?, ?, ?)"))
    {
        // The account's mailboxes are read once up front, so linking a message needs no query per
        // folder. A mailbox added later in the same transaction would not be found.
        Statement mailboxes = db.prepare("SELECT remote_id, id FROM mailbox WHERE account_id = ?");
        mailboxes.bind(1, accountId);
        while (mailboxes.step()) {
            mailboxIds_.try_emplace(mailboxes.columnText(0), mailboxes.columnInt64(1));
        }
    }

    // Saves one message and returns its local id. The steps depend on each other: the merge
    // supplies the id and the index time, the thread must exist before the row refers to it, and
    // links and search entry need the id that save settles. Counts are not updated here; the
    // touched sets tell the caller what to recount.
    std::int64_t write(RemoteMessage remote)
    {
        Message& message = remote.message;
        // The batch's account replaces whatever the incoming message carries, so it matches the
        // account used for the lookup.
        message.accountId = accountId_;

        const std::optional<Message> stored = storedMessage(message.remoteId);
        if (stored) {
            merge(*stored, message);
            // The old thread is noted before the message may move. If it leaves thread 4, where it
            // was the only message, for thread 9, the recount removes 4 and counts the message in
            // 9.
            if (stored->threadId) {
                touchedThreads_.insert(*stored->threadId);
            }
            // The folders the message leaves are recounted too.
            for (const std::int64_t mailboxId : links(*stored->id)) {
                touchedMailboxes_.insert(mailboxId);
            }
        }
        if (remote.remoteThreadId) {
            message.threadId = threadFor(*remote.remoteThreadId, message);
        }

        // A message without an entry, or whose entry holds only its snippet, is indexed again;
        // one with a body keeps the entry written from the body text.
        const bool needsIndexing = !message.indexedAt || message.bodyState == BodyState::none;
        if (needsIndexing) {
            // Stamped before the save because the index time is a column of the row; the entry
            // itself follows below in the same transaction.
            message.indexedAt = now_;
        }

        const bool updated = save(message);
        const std::int64_t id = *message.id;
        if (message.threadId) {
            touchedThreads_.insert(*message.threadId);
        }
        // Only an updated row can have links to replace or addresses to fill in.
        if (updated) {
            if (!stored) {
                // Found by the id the engine kept rather than by remote id.
                for (const std::int64_t mailboxId : links(id)) {
                    touchedMailboxes_.insert(mailboxId);
                }
            }
            fillMissingAddresses(stored ? &*stored : nullptr, message);
            // Old links go completely, so a folder missing from the server's list loses the
            // message. The loop below then adds the current ones.
            run(deleteLinks_, id);
        }
        for (const std::string& mailboxRemoteId : remote.mailboxRemoteIds) {
            const auto mailbox = mailboxIds_.find(mailboxRemoteId);
            // A folder that is not stored locally is skipped, and the message is saved without a
            // link to it.
            if (mailbox == mailboxIds_.end()) {
                continue;
            }
            run(insertLink_, id, mailbox->second);
            touchedMailboxes_.insert(mailbox->second);
        }

        if (needsIndexing) {
            // Without a body the snippet becomes the searchable text.
            const SearchDocument document = MailStore::document(message, std::nullopt);
            // The entry uses the message id as its rowid, so the old one has to go before the new
            // one is inserted.
            if (updated) {
                run(deleteEntry_, id);
            }
            run(insertEntry_, id, document.subject, document.fromText, document.toText, document.bodyText,
                document.attachmentNames);
        }
        return id;
    }

    const std::set<std::int64_t>& touchedMailboxes() const { return touchedMailboxes_; }
    // Mutable so that the mailboxes returned by the replay can be added before the one recount.
    std::set<std::int64_t>& touchedMailboxes() { return touchedMailboxes_; }
    const std::set<std::int64_t>& touchedThreads() const { return touchedThreads_; }

private:
    // Resets before binding, since SQLite refuses to bind to a statement that has been stepped and
    // not reset. The values fill the parameters in order.
    template <class... Values>
    static void run(Statement& statement, const Values&... values)
    {
        statement.reset();
        statement.bindAll(values...);
        statement.run();
    }

    std::optional<Message> storedMessage(const std::string& remoteId)
    {
        selectStored_.reset();
        selectStored_.bindAll(accountId_, remoteId);
        auto rows = detail::readRows<Message>(selectStored_, 1);
        // Reset once the row has been read, so the select does not stay open while the same
        // message row is being written.
        selectStored_.reset();
        if (rows.empty()) {
            return std::nullopt;
        }
        return std::move(rows.front());
    }

    // Copies the ids out, so the caller can go on to delete the links they came from.
    std::vector<std::int64_t> links(std::int64_t messageId)
    {
        selectLinks_.reset();
        selectLinks_.bind(1, messageId);
        std::vector<std::int64_t> ids;
        while (selectLinks_.step()) {
            ids.push_back(selectLinks_.columnInt64(0));
        }
        return ids;
    }

    // The server decides what it knows; what only this side knows survives the re-sync.
    static void merge(const Message& stored, Message& incoming)
    {
        // Taking over the id makes save update the stored row instead of inserting a second one.
        incoming.id = stored.id;
        incoming.bodyState = stored.bodyState;
        incoming.bodyBlob = stored.bodyBlob;
        incoming.htmlBlob = stored.htmlBlob;
        // Together with the body state this decides whether write builds a new search entry;
        // losing it would replace an entry made from the body with one made from the snippet.
        incoming.indexedAt = stored.indexedAt;
        incoming.snoozedUntil = stored.snoozedUntil;
        // Once set, the flag survives a server state that lacks it, unlike in updateFlags, where
        // false also wins. The attachment flag below is kept in the same way.
        incoming.isAnswered = incoming.isAnswered || stored.isAnswered;
        incoming.hasAttachments = incoming.hasAttachments || stored.hasAttachments;
        // An unsubscribe header the server sends replaces the stored one; a missing one does not
        // erase it.
        if (!incoming.listUnsubscribe) {
            incoming.listUnsubscribe = stored.listUnsubscribe;
        }
        if (!incoming.listUnsubscribePost) {
            incoming.listUnsubscribePost = stored.listUnsubscribePost;
        }
    }

    // Finds the local thread id in three steps: the ids met in this batch, then the table, then a
    // new row. Ten messages of one new thread thus cause one insert, and the thread's normalized
    // subject comes from the first of them.
    std::int64_t threadFor(const std::string& remoteThreadId, const Message& message)
    {
        if (const auto known = threads_.find(remoteThreadId); known != threads_.end()) {
            return known->second;
        }
        std::int64_t id = 0;
        selectThread_.reset();
        selectThread_.bindAll(accountId_, remoteThreadId);
        if (selectThread_.step()) {
            id = selectThread_.columnInt64(0);
            selectThread_.reset();
        } else {
            selectThread_.reset();
            // Counts stay 0 until the recount at the end of the batch.
            run(insertThread_, accountId_, remoteThreadId, MIME::normalizedSubject(message.subject),
                StoredForms::formatDate(message.date));
            // Has to be read directly after the insert, before another insert on this connection
            // changes it.
            id = db_.lastInsertRowId();
        }
        threads_.emplace(remoteThreadId, id);
        return id;
    }

    // Updates the row with the message's id, or inserts it (under that id when it has one);
    // true for an update. An inserted row has no links and no entry yet: a row deleted under
    // that id took them with it.
    bool save(Message& message)
    {
        // Encoded once for both statements, so a failed update and the insert after it carry the
        // same values, including the id.
        const std::vector<DatabaseValue> values = detail::encodeFields(message);
        if (message.id) {
            updateMessage_.reset();
            detail::bindValues(updateMessage_, values);
            updateMessage_.run();
            // SQLite counts the rows the WHERE matched, even if no value differed. Zero therefore
            // means that no row has this id, and the insert below creates it.
            if (db_.changes() > 0) {
                return true;
            }
        }
        insertMessage_.reset();
        detail::bindValues(insertMessage_, values);
        insertMessage_.run();
        // Without an id of its own the message takes the one SQLite assigned, so write can rely on
        // message.id being set after save.
        if (!message.id) {
            message.id = db_.lastInsertRowId();
        }
        return false;
    }

    // The schema records a message's addresses only when its row is inserted. A row stored
    // before its headers were fetched gets them here, by the trigger's rules, once an update
    // fills a column that was empty; address_usage counts them through its own trigger.
    void fillMissingAddresses(const Message* stored, const Message& message)
    {
        std::set<std::string> recorded;
        if (!stored) {
            // Nothing tells what the row held before: go by the addresses already recorded.
            Statement roles = db_.prepare("SELECT DISTINCT role FROM message_address WHERE message_id = ?");
            roles.bind(1, *message.id);
            while (roles.step()) {
                recorded.insert(roles.columnText(0));
            }
        }
        // Takes a pointer to a member, so one test serves both the single sender address and the
        // recipient lists. With a stored message its old column decides; without one, the recorded
        // roles do.
        const auto wasEmpty = [&](const char* role, const auto& column) {
            return stored ? !hasAddress(stored->*column) : !recorded.contains(role);
        };
        // A role is filled only if it has an address now and had none before. If the stored row
        // had a sender but no recipients and the update brings two "to" addresses, only the "to"
        // flag is true. Roles that already had an address are left as they are.
        const bool from = hasAddress(message.fromAddr) && wasEmpty("from", &Message::fromAddr);
        const bool to = hasAddress(message.to) && wasEmpty("to", &Message::to);
        const bool cc = hasAddress(message.cc) && wasEmpty("cc", &Message::cc);
        const bool bcc = hasAddress(message.bcc) && wasEmpty("bcc", &Message::bcc);
        if (from) {
            // The SQL reads the address from the message row, not from memory, so this has to run
            // after save.
            if (!fillSender_) {
                fillSender_ = db_.prepare(R"sql(
                    INSERT OR IGNORE INTO message_address (message_id, account_id, role, email, name)
                    SELECT id, account_id, 'from', lower(trim(from_addr)), coalesce(from_name, '')
                    FROM message
                    WHERE id = ? AND trim(from_addr) <> ''
                )sql");
            }
            run(*fillSender_, *message.id);
        }
        if (to || cc || bcc) {
            if (!fillRecipients_) {
                // The flags ?2 to ?4 switch each list on or off. The CASE tests json_valid first
                // because json_type and json_each raise an error on malformed JSON; malformed
                // text, a NULL and anything but an array all become an empty list. Rows arrive as
                // to, cc, bcc and in list order, so where two conflict, OR IGNORE keeps the
                // earlier one.
                fillRecipients_ = db_.prepare(R"sql(
                    INSERT OR IGNORE INTO message_address (message_id, account_id, role, email, name)
                    SELECT lists.id,
                           lists.account_id,
                           lists.role,
                           lower(trim(json_extract(element.value, '$.address'))),
                           coalesce(json_extract(element.value, '$.name'), '')
                    FROM (
                        SELECT id, account_id, 'to' AS role, 1 AS role_order, to_json AS list
                        FROM message WHERE id = ?1 AND ?2
                        UNION ALL
                        SELECT id, account_id, 'cc', 2, cc_json FROM message WHERE id = ?1 AND ?3
                        UNION ALL
                        SELECT id, account_id, 'bcc', 3, bcc_json FROM message WHERE id = ?1 AND ?4
                    ) AS lists
                    JOIN json_each(
                        CASE
                            WHEN NOT json_valid(lists.list) THEN '[]'
                            WHEN json_type(lists.list) = 'array' THEN lists.list
                            ELSE '[]'
                        END
                    ) AS element
                    WHERE element.type = 'object'
                      AND trim(coalesce(json_extract(element.value, '$.address'), '')) <> ''
                    ORDER BY lists.role_order, element.key
                )sql");
            }
            // The numbered parameter ?1 appears three times but is bound once, hence four values.
            run(*fillRecipients_, *message.id, to, cc, bcc);
        }
    }

    // Borrowed from the running transaction, so the writer must not outlive it.
    Connection& db_;
    std::int64_t accountId_;
    TimePoint now_;
    // The first row wins for a repeated remote id; the schema keeps them unique.
    std::unordered_map<std::string, std::int64_t> mailboxIds_;
    // Local thread ids by remote thread id, both found and newly inserted during this batch.
    std::unordered_map<std::string, std::int64_t> threads_;
    // Folders a message was in as well as those it is in now, because both sets of counts may
    // change.
    std::set<std::int64_t> touchedMailboxes_;
    std::set<std::int64_t> touchedThreads_;
    Statement selectStored_;
    Statement selectLinks_;
    Statement selectThread_;
    Statement insertThread_;
    Statement updateMessage_;
    Statement insertMessage_;
    Statement deleteLinks_;
    Statement insertLink_;
    Statement deleteEntry_;
    Statement insertEntry_;
    // Rarely needed, so prepared on first use.
    std::optional<Statement> fillSender_;
    std::optional<Statement> fillRecipients_;
};

}  // namespace

// Returns the local ids in the order of the input. A remote id that occurs twice in the batch
// gives the same id twice, as the second copy finds the row written by the first. An empty batch
// opens no transaction.
std::vector<std::int64_t> MailStore::applyRemoteMessages(std::int64_t accountId,
                                                         std::vector<RemoteMessage> messages) const
{
    if (messages.empty()) {
        return {};
    }
    // Read once, so messages indexed in one batch share the same time.
    const TimePoint now = SystemClock::shared().now();
    return database_->writer().write([&](Connection& db) {
        RemoteMessageWriter writer(db, accountId, now);
        std::vector<std::int64_t> saved;
        saved.reserve(messages.size());
        for (RemoteMessage& remote : messages) {
            saved.push_back(writer.write(std::move(remote)));
        }
        // No observer may see a server state that undoes a change the user still has queued.
        const std::set<std::int64_t> replayed
            = reapplyQueuedActions(db, accountId, std::set<std::int64_t>(saved.begin(), saved.end()));
        std::set<std::int64_t>& mailboxes = writer.touchedMailboxes();
        mailboxes.insert(replayed.begin(), replayed.end());
        // Counting comes after the replay, which may itself have changed the rows and links being
        // counted.
        recount(db, mailboxes);
        recountThreads(db, writer.touchedThreads());
        return saved;
    });
}

// Builds the searchable text of a message. An empty body still counts as a body; only a missing
// one falls back to the snippet. Recipients come from "to" and then "cc", while "bcc" is left out,
// and attachment names stay empty here.
SearchDocument MailStore::document(const Message& message, const std::optional<std::string>& body)
{
    std::string fromText;
    appendPerson(fromText, message.fromName, message.fromAddr);
    std::string toText;
    for (const auto* list : {&message.to, &message.cc}) {
        for (const EmailAddress& recipient : *list) {
            appendPerson(toText, recipient.name, recipient.address);
        }
    }
    return SearchDocument(message.subject, std::move(fromText), std::move(toText), body ? *body : message.snippet,
                          "");
}

// The account is checked as well, so a mailbox id combined with another account's id does not
// return that mailbox's messages.
std::vector<std::string> MailStore::remoteIds(std::int64_t accountId, std::int64_t mailboxId) const
{
    return database_->reader().read([&](Connection& db) {
        Statement statement = db.prepare("SELECT m.remote_id FROM message_mailbox mm "
                                         "JOIN message m ON m.id = mm.message_id "
                                         "WHERE mm.mailbox_id = ? AND m.account_id = ?");
        statement.bindAll(mailboxId, accountId);
        std::vector<std::string> ids;
        while (statement.step()) {
            ids.push_back(statement.columnText(0));
        }
        return ids;
    });
}

// Both conditions must hold: a message with an empty sender but a Message-ID is not returned.
std::vector<std::string> MailStore::remoteIdsMissingHeaders(std::int64_t accountId, std::int64_t mailboxId) const
{
    return database_->reader().read([&](Connection& db) {
        // Rows stored before their headers were fetched have neither a sender nor a Message-ID.
        Statement statement = db.prepare("SELECT m.remote_id FROM message_mailbox mm "
                                         "JOIN message m ON m.id = mm.message_id "
                                         "WHERE mm.mailbox_id = ? AND m.account_id = ? "
                                         "AND m.from_addr = '' AND m.message_id_header IS NULL");
        statement.bindAll(mailboxId, accountId);
        std::vector<std::string> ids;
        while (statement.step()) {
            ids.push_back(statement.columnText(0));
        }
        return ids;
    });
}

// Nothing stands both for an unknown thread and for a thread without a remote id; the caller
// cannot tell them apart.
std::optional<std::string> MailStore::remoteThreadId(std::int64_t threadId) const
{
    return database_->reader().read([&](Connection& db) -> std::optional<std::string> {
        Statement statement = db.prepare("SELECT remote_thread_id FROM thread WHERE id = ?");
        statement.bind(1, threadId);
        if (!statement.step()) {
            return std::nullopt;
        }
        return statement.optionalText(0);
    });
}

std::optional<Message> MailStore::message(std::int64_t id) const
{
    return database_->reader().read([&](Connection& db) { return message(db, id); });
}

// For callers already inside a transaction, who also see their own uncommitted changes through db.
std::optional<Message> MailStore::message(Connection& db, std::int64_t id)
{
    return fetchByKey<Message>(db, id);
}

}  // namespace corvane
