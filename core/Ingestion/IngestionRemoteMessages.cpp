#include "Ingestion/Ingestion.h"

#include "Coding/StoredForms.h"
#include "Database/Connection.h"
#include "MIME/MIME.h"
#include "Platform/Clock.h"
#include "Queue/QueueStore.h"
#include "Storage/MailboxCounters.h"
#include "Storage/MessageStore.h"
#include "Storage/Records.h"
#include "Storage/SearchIndex.h"

#include <string_view>
#include <unordered_map>
#include <utility>

namespace corvane {

namespace {

// The remote ids a statement selects as its first column.
std::vector<std::string> remoteIdsOf(Statement& statement)
{
    std::vector<std::string> ids;
    while (statement.step()) {
        ids.push_back(statement.columnText(0));
    }
    return ids;
}

using TimePoint = std::chrono::system_clock::time_point;

// "name address", or the address alone when there is no name (an empty name still gives its space).
std::string person(const std::optional<std::string>& name, const std::string& address)
{
    return name ? *name + ' ' + address : address;
}

bool hasAddress(const std::string& address)
{
    // The triggers' rule: an address of spaces only is no address.
    return address.find_first_not_of(' ') != std::string::npos;
}

bool hasAddress(const std::vector<EmailAddress>& list)
{
    for (const EmailAddress& entry : list) {
        if (hasAddress(entry.address)) {
            return true;
        }
    }
    return false;
}

// The rules of the schema's trigger message_address_fill, for a row that already exists. Kept
// apart from the migration's text, which must never change once applied.
constexpr const char* fillSenderSql = R"sql(
    INSERT OR IGNORE INTO message_address (message_id, account_id, role, email, name)
    SELECT id, account_id, 'from', lower(trim(from_addr)), coalesce(from_name, '')
    FROM message
    WHERE id = ? AND trim(from_addr) <> ''
)sql";

// ?2, ?3 and ?4 choose the To, Cc and Bcc lists.
constexpr const char* fillRecipientsSql = R"sql(
    INSERT OR IGNORE INTO message_address (message_id, account_id, role, email, name)
    SELECT lists.id,
           lists.account_id,
           lists.role,
           lower(trim(json_extract(element.value, '$.address'))),
           coalesce(json_extract(element.value, '$.name'), '')
    FROM (
        SELECT id, account_id, 'to' AS role, 1 AS role_order, to_json AS list FROM message WHERE id = ?1 AND ?2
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
)sql";

// Prepared on first use and then reused: a batch of new messages never needs the statements
// of a re-sync, and preparing an insert on message compiles its triggers too.
class LazyStatement {
public:
    explicit LazyStatement(std::string sql)
        : sql_(std::move(sql))
    {
    }

    Statement& in(Connection& db)
    {
        if (!statement_) {
            statement_ = db.prepare(sql_);
        }
        statement_->reset();
        return *statement_;
    }

private:
    std::string sql_;
    std::optional<Statement> statement_;
};

// The statements of one batch, each prepared once rather than once per message.
class RemoteMessageWriter {
public:
    RemoteMessageWriter(Connection& db, std::int64_t accountId, TimePoint now)
        : db_(db)
        , accountId_(accountId)
        , now_(now)
        , entries_(db, std::nullopt)
        , selectStored_("SELECT * FROM message WHERE account_id = ? AND remote_id = ?")
        , selectLinks_("SELECT mailbox_id FROM message_mailbox WHERE message_id = ?")
        , selectCounting_("SELECT is_seen = 0, screener_state IS 'pending' FROM message WHERE id = ?")
        , selectThread_("SELECT id FROM thread WHERE account_id = ? AND remote_thread_id = ?")
        , insertThread_("INSERT INTO thread (account_id, remote_thread_id, subject_norm, last_date, message_count, "
                        "unread_count) VALUES (?, ?, ?, ?, 0, 0)")
        , updateMessage_(detail::layoutOf<Message>().updateSql)
        , insertMessage_(detail::layoutOf<Message>().insertSql)
        , deleteLinks_("DELETE FROM message_mailbox WHERE message_id = ?")
        , insertLink_("INSERT OR IGNORE INTO message_mailbox (message_id, mailbox_id, uid) VALUES (?, ?, NULL)")
    {
        Statement mailboxes = db.prepare("SELECT remote_id, id FROM mailbox WHERE account_id = ?");
        mailboxes.bind(1, accountId);
        while (mailboxes.step()) {
            mailboxIds_.try_emplace(mailboxes.columnText(0), mailboxes.columnInt64(1));
        }
    }

    std::int64_t write(RemoteMessage remote)
    {
        Message& message = remote.message;
        message.accountId = accountId_;

        const std::optional<Message> stored = storedMessage(message.remoteId);
        if (stored) {
            merge(*stored, message);
            if (stored->threadId) {
                touchedThreads_.insert(*stored->threadId);
            }
        }
        // How the row counts in its mailboxes before the save; the screener state is kept by it.
        const Counting before = message.id ? counting(*message.id) : Counting{};
        if (remote.remoteThreadId) {
            message.threadId = threadFor(*remote.remoteThreadId, message);
        }

        // A message without an entry, or whose entry holds only its snippet, is indexed again;
        // one with a body keeps the entry written from the body text.
        const bool needsIndexing = !message.indexedAt || message.bodyState == BodyState::none;
        if (needsIndexing) {
            message.indexedAt = now_;
        }

        const bool updated = save(message);
        const std::int64_t id = *message.id;
        if (message.threadId) {
            touchedThreads_.insert(*message.threadId);
        }
        if (updated) {
            // The folders the message leaves are counted too.
            for (const std::int64_t mailboxId : links(id)) {
                counterChanges_.unlinked(mailboxId, before.unread);
            }
            fillMissingAddresses(stored ? &*stored : nullptr, message);
            run(deleteLinks_, id);
        }
        const bool unread = !message.isSeen && !before.heldInScreener;
        for (const std::string& mailboxRemoteId : remote.mailboxRemoteIds) {
            const auto mailbox = mailboxIds_.find(mailboxRemoteId);
            if (mailbox == mailboxIds_.end()) {
                continue;
            }
            run(insertLink_, id, mailbox->second);
            // A remote id listed twice links once.
            if (db_.changes() > 0) {
                counterChanges_.linked(mailbox->second, unread);
            }
        }

        if (needsIndexing) {
            entries_.addSaved(id, Ingestion::document(message, std::nullopt), updated);
        }
        return id;
    }

    // Writes the search entries of the batch. Called last: a write that opens a statement
    // savepoint makes FTS5 flush its pending terms to disk, so entries written between the
    // message rows would be flushed once per message rather than once per batch. The rows carry
    // their indexed_at already.
    void writeEntries() { entries_.flush(); }

    MailboxCounters::Changes& counterChanges() { return counterChanges_; }
    const std::set<std::int64_t>& touchedThreads() const { return touchedThreads_; }

private:
    // Whether a stored row counts as unread in its mailboxes, and why not when it doesn't.
    struct Counting {
        bool unread = false;
        bool heldInScreener = false;
    };

    Counting counting(std::int64_t id)
    {
        Statement& select = selectCounting_.in(db_);
        select.bind(1, id);
        Counting result;
        if (select.step()) {
            result.heldInScreener = select.columnInt64(1) != 0;
            result.unread = select.columnInt64(0) != 0 && !result.heldInScreener;
        }
        select.reset();
        return result;
    }

    template <class... Values>
    void run(LazyStatement& statement, const Values&... values)
    {
        statement.in(db_).bindAll(values...).run();
    }

    std::optional<Message> storedMessage(const std::string& remoteId)
    {
        Statement& select = selectStored_.in(db_);
        select.bindAll(accountId_, remoteId);
        auto rows = detail::readRows<Message>(select, 1);
        select.reset();
        if (rows.empty()) {
            return std::nullopt;
        }
        return std::move(rows.front());
    }

    std::vector<std::int64_t> links(std::int64_t messageId)
    {
        Statement& select = selectLinks_.in(db_);
        select.bind(1, messageId);
        std::vector<std::int64_t> ids;
        while (select.step()) {
            ids.push_back(select.columnInt64(0));
        }
        return ids;
    }

    // The server decides what it knows; what only this side knows survives the re-sync.
    static void merge(const Message& stored, Message& incoming)
    {
        incoming.id = stored.id;
        incoming.bodyState = stored.bodyState;
        incoming.bodyBlob = stored.bodyBlob;
        incoming.htmlBlob = stored.htmlBlob;
        incoming.indexedAt = stored.indexedAt;
        incoming.snoozedUntil = stored.snoozedUntil;
        incoming.isAnswered = incoming.isAnswered || stored.isAnswered;
        incoming.hasAttachments = incoming.hasAttachments || stored.hasAttachments;
        if (!incoming.listUnsubscribe) {
            incoming.listUnsubscribe = stored.listUnsubscribe;
        }
        if (!incoming.listUnsubscribePost) {
            incoming.listUnsubscribePost = stored.listUnsubscribePost;
        }
    }

    std::int64_t threadFor(const std::string& remoteThreadId, const Message& message)
    {
        if (const auto known = threads_.find(remoteThreadId); known != threads_.end()) {
            return known->second;
        }
        std::int64_t id = 0;
        Statement& select = selectThread_.in(db_);
        select.bindAll(accountId_, remoteThreadId);
        const bool found = select.step();
        if (found) {
            id = select.columnInt64(0);
        }
        select.reset();
        if (!found) {
            // Counts stay 0 until the recount at the end of the batch.
            run(insertThread_, accountId_, remoteThreadId, MIME::normalizedSubject(message.subject),
                StoredForms::formatDate(message.date));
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
        const std::vector<DatabaseValue> values = detail::encodeFields(message);
        if (message.id) {
            Statement& update = updateMessage_.in(db_);
            detail::bindValues(update, values);
            update.run();
            if (db_.changes() > 0) {
                return true;
            }
        }
        Statement& insert = insertMessage_.in(db_);
        detail::bindValues(insert, values);
        insert.run();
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
        const auto wasEmpty = [&](const char* role, const auto& column) {
            return stored ? !hasAddress(stored->*column) : !recorded.contains(role);
        };
        const bool from = hasAddress(message.fromAddr) && wasEmpty("from", &Message::fromAddr);
        const bool to = hasAddress(message.to) && wasEmpty("to", &Message::to);
        const bool cc = hasAddress(message.cc) && wasEmpty("cc", &Message::cc);
        const bool bcc = hasAddress(message.bcc) && wasEmpty("bcc", &Message::bcc);
        if (from) {
            run(fillSender_, *message.id);
        }
        if (to || cc || bcc) {
            run(fillRecipients_, *message.id, to, cc, bcc);
        }
    }

    Connection& db_;
    std::int64_t accountId_;
    TimePoint now_;
    // The first row wins for a repeated remote id; the schema keeps them unique.
    std::unordered_map<std::string, std::int64_t> mailboxIds_;
    std::unordered_map<std::string, std::int64_t> threads_;
    MailboxCounters::Changes counterChanges_;
    std::set<std::int64_t> touchedThreads_;
    SearchIndex::Writer entries_;
    LazyStatement selectStored_;
    LazyStatement selectLinks_;
    LazyStatement selectCounting_;
    LazyStatement selectThread_;
    LazyStatement insertThread_;
    LazyStatement updateMessage_;
    LazyStatement insertMessage_;
    LazyStatement deleteLinks_;
    LazyStatement insertLink_;
    LazyStatement fillSender_{fillSenderSql};
    LazyStatement fillRecipients_{fillRecipientsSql};
};

}  // namespace

std::vector<std::int64_t> Ingestion::applyRemoteMessages(
    std::int64_t accountId, std::vector<RemoteMessage> messages) const
{
    if (messages.empty()) {
        return {};
    }
    const TimePoint now = store_.clock().now();
    using Steady = std::chrono::steady_clock;
    const auto writeStarted = Steady::now();
    MailboxCounters& counters = store_.database()->mailboxCounters();
    std::map<std::int64_t, MailboxCounters::Counts> counted;
    auto saved = store_.database()->writer().write([&](Connection& db) {
        const auto rowsStarted = Steady::now();
        RemoteMessageWriter writer(db, accountId, now);
        std::vector<std::int64_t> saved;
        saved.reserve(messages.size());
        for (RemoteMessage& remote : messages) {
            saved.push_back(writer.write(std::move(remote)));
        }
        // No observer may see a server state that undoes a change the user still has queued.
        QueueStore::reapplyQueuedActions(
            db, accountId, std::set<std::int64_t>(saved.begin(), saved.end()), writer.counterChanges());
        const auto recountsStarted = Steady::now();
        counted = counters.apply(db, writer.counterChanges());
        MessageStore::recountThreads(db, writer.touchedThreads());
        const auto entriesStarted = Steady::now();
        writer.writeEntries();
        if (profile_) {
            // Otherwise the commit writes them, and their time would pass for the commit's.
            SearchIndex::writePending(db);
            const auto finished = Steady::now();
            profile_->rows += recountsStarted - rowsStarted;
            profile_->recounts += entriesStarted - recountsStarted;
            profile_->searchEntries += finished - entriesStarted;
        }
        return saved;
    });
    counters.remember(counted);
    if (profile_) {
        profile_->write += Steady::now() - writeStarted;
    }
    return saved;
}

SearchDocument Ingestion::document(const Message& message, const std::optional<std::string>& body)
{
    // Bcc and Reply-To are not indexed.
    std::string toText;
    bool first = true;
    for (const auto* list : {&message.to, &message.cc}) {
        for (const EmailAddress& recipient : *list) {
            if (!first) {
                toText += ' ';
            }
            first = false;
            toText += person(recipient.name, recipient.address);
        }
    }
    return SearchDocument(message.subject, person(message.fromName, message.fromAddr), std::move(toText),
        body ? *body : message.snippet, "");
}

std::vector<std::string> Ingestion::remoteIds(std::int64_t accountId, std::int64_t mailboxId) const
{
    return store_.database()->reader().read([&](Connection& db) {
        Statement statement = db.prepare("SELECT m.remote_id FROM message_mailbox mm "
                                         "JOIN message m ON m.id = mm.message_id "
                                         "WHERE mm.mailbox_id = ? AND m.account_id = ?");
        statement.bindAll(mailboxId, accountId);
        return remoteIdsOf(statement);
    });
}

std::vector<std::string> Ingestion::newestRemoteIds(std::int64_t accountId, std::int64_t limit) const
{
    return store_.database()->reader().read([&](Connection& db) {
        Statement statement = db.prepare(
            "SELECT remote_id FROM message WHERE account_id = ? ORDER BY date DESC, id DESC LIMIT ?");
        statement.bindAll(accountId, limit);
        return remoteIdsOf(statement);
    });
}

std::vector<std::string> Ingestion::remoteIdsMissingHeaders(std::int64_t accountId, std::int64_t mailboxId) const
{
    return store_.database()->reader().read([&](Connection& db) {
        // Rows stored before their headers were fetched have neither a sender nor a Message-ID.
        Statement statement = db.prepare("SELECT m.remote_id FROM message_mailbox mm "
                                         "JOIN message m ON m.id = mm.message_id "
                                         "WHERE mm.mailbox_id = ? AND m.account_id = ? "
                                         "AND m.from_addr = '' AND m.message_id_header IS NULL");
        statement.bindAll(mailboxId, accountId);
        return remoteIdsOf(statement);
    });
}

std::optional<std::string> Ingestion::remoteThreadId(std::int64_t threadId) const
{
    return store_.database()->reader().read([&](Connection& db) -> std::optional<std::string> {
        Statement statement = db.prepare("SELECT remote_thread_id FROM thread WHERE id = ?");
        statement.bind(1, threadId);
        if (!statement.step()) {
            return std::nullopt;
        }
        return statement.optionalText(0);
    });
}

}  // namespace corvane
