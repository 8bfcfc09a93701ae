// Screening new inbox mail: each message sorted by its sender's decision.
#include "Automation/ScreenerStore.h"

#include "Automation/AutomationSettings.h"
#include "Automation/NewInboxMail.h"
#include "Automation/ScreenerError.h"
#include "Coding/StoredForms.h"
#include "Database/Connection.h"
#include "Platform/Ascii.h"
#include "Queue/MailAction.h"
#include "Queue/QueueStore.h"
#include "Storage/MailboxCounters.h"
#include "Storage/MessageStore.h"
#include "Storage/SenderAddress.h"

#include <algorithm>
#include <map>

namespace corvane {

namespace {

struct ScreenedMessage {
    std::int64_t id = 0;
    std::string fromAddr;
    std::string fromName;
    std::optional<std::string> inReplyTo;
    bool isSeen = false;
};

std::vector<ScreenedMessage> candidates(Connection& db, std::int64_t accountId, std::int64_t inbox, std::int64_t cursor)
{
    // Walked from the message side, so only the rows above the cursor are read.
    Statement statement = db.prepare(
        "SELECT m.id, m.from_addr, m.from_name, m.in_reply_to, m.is_seen FROM message m NOT INDEXED "
        "WHERE m.id > ? AND m.account_id = ? AND m.screener_state IS NULL "
        "AND EXISTS (SELECT 1 FROM message_mailbox mm WHERE mm.message_id = m.id AND mm.mailbox_id = ?) "
        "ORDER BY m.id LIMIT ?");
    statement.bindAll(cursor, accountId, inbox, NewInboxMail::runLimit);
    std::vector<ScreenedMessage> result;
    while (statement.step()) {
        result.push_back({statement.columnInt64(0), statement.columnText(1), statement.optionalText(2).value_or(""),
            statement.optionalText(3), statement.columnInt64(4) != 0});
    }
    return result;
}

// One run over an account's new mail, its statements prepared once: each message costs a
// decision look-up and, for a first-time sender, an address-usage and a Message-ID look-up.
class ScreeningRun {
public:
    ScreeningRun(Connection& db, std::int64_t accountId, std::string now)
        : accountId_(accountId)
        , now_(std::move(now))
        , own_(ScreenerStore::ownAddresses(db))
        , decision_(db.prepare("SELECT decision FROM screener_sender WHERE account_id = ? AND address = ?"))
        , addSender_(db.prepare("INSERT INTO screener_sender (account_id, address, name, decision, first_seen, "
                                "decided_at) VALUES (?, ?, ?, ?, ?, ?)"))
        , setState_(db.prepare("UPDATE message SET screener_state = ? WHERE id = ?"))
        , wroteTo_(db.prepare("SELECT 1 FROM address_usage WHERE account_id = ? AND email = ? AND sent_count > 0"))
        , wroteToUnicode_(db.prepare("SELECT 1 FROM address_usage WHERE account_id = ? AND sent_count > 0 "
                                     "AND cv_sender_address(email) = ?"))
        , answered_(db.prepare("SELECT from_addr FROM message WHERE account_id = ? AND message_id_header = ?"))
    {
    }

    bool isOwn(const std::string& address) const { return own_.contains(address); }

    std::optional<Screener::Decision> decision(const std::string& address)
    {
        decision_.reset();
        decision_.bindAll(accountId_, address);
        if (!decision_.step()) {
            return std::nullopt;
        }
        return enumFromString<Screener::Decision>(decision_.columnTextView(0)).value_or(Screener::Decision::pending);
    }

    // Records a first-time sender: allowed when a known correspondent, else pending. True when held.
    bool recordNewSender(const std::string& address, const ScreenedMessage& message)
    {
        const bool known = isKnownCorrespondent(address, message.inReplyTo);
        addSender_.reset();
        addSender_.bindAll(accountId_, address, message.fromName, known ? "allowed" : "pending", now_,
            known ? std::optional<std::string>(now_) : std::nullopt);
        addSender_.run();
        return !known;
    }

    void mark(std::int64_t messageId, const char* state)
    {
        setState_.reset();
        setState_.bindAll(state, messageId);
        setState_.run();
    }

private:
    // Someone the user wrote to, or whose message answers mail from an own address.
    bool isKnownCorrespondent(const std::string& address, const std::optional<std::string>& inReplyTo)
    {
        // The usage table keeps addresses lower-cased in ASCII only: its key finds those, and
        // only an address with other letters needs the normalised form of every row.
        if (exists(wroteTo_, address) || (!Ascii::isAscii(address) && exists(wroteToUnicode_, address))) {
            return true;
        }
        if (!inReplyTo || inReplyTo->empty()) {
            return false;
        }
        answered_.reset();
        answered_.bindAll(accountId_, *inReplyTo);
        while (answered_.step()) {
            if (own_.contains(SenderAddress::normalized(answered_.columnTextView(0)))) {
                return true;
            }
        }
        return false;
    }

    bool exists(Statement& statement, const std::string& address)
    {
        statement.reset();
        statement.bindAll(accountId_, address);
        return statement.step();
    }

    const std::int64_t accountId_;
    const std::string now_;
    const std::unordered_set<std::string> own_;
    Statement decision_;
    Statement addSender_;
    Statement setState_;
    Statement wroteTo_;
    Statement wroteToUnicode_;
    Statement answered_;
};

// A blocked sender's mail is moved only to a folder that still passes the test (not deleted, not
// become the inbox or the trash since it was chosen); otherwise it is held like a pending sender's.
std::optional<std::int64_t> usableFolder(Connection& db, std::int64_t accountId, std::optional<std::int64_t> folder)
{
    if (!folder) {
        return std::nullopt;
    }
    try {
        ScreenerStore::validateScreenerFolder(db, accountId, *folder);
        return folder;
    } catch (const ScreenerError&) {
        return std::nullopt;
    }
}

}  // namespace

std::int64_t ScreenerStore::screenedThrough(Connection& db, std::int64_t accountId)
{
    const std::int64_t newest = NewInboxMail::newestMessageId(db, accountId);
    if (!screenerSettings(db, accountId).enabled) {
        return newest;
    }
    const std::optional<std::int64_t> cursor
        = AutomationSettings::integer(db, AutomationSettings::screenerCursorKey(accountId));
    return cursor ? std::min(*cursor, newest) : newest;
}

std::int64_t ScreenerStore::screenNewMail(std::int64_t accountId, TimePoint now) const
{
    return store_.database()->countedWrite([&](Connection& db, MailboxCounters::Changes& counters) -> std::int64_t {
        const Screener::Settings settings = screenerSettings(db, accountId);
        if (!settings.enabled) {
            return 0;
        }
        const std::optional<std::int64_t> cursor
            = NewInboxMail::advance(db, AutomationSettings::screenerCursorKey(accountId), accountId);
        if (!cursor) {
            return 0;
        }
        const std::optional<std::int64_t> inbox = NewInboxMail::inbox(db, accountId);
        if (!inbox) {
            return 0;
        }
        const std::optional<std::int64_t> folder = usableFolder(db, accountId, settings.blockedFolderId);

        ScreeningRun run(db, accountId, StoredForms::formatDate(now));
        QueueStore::Batch queue(db, counters, accountId, now);
        std::int64_t queued = 0;
        for (const ScreenedMessage& message : candidates(db, accountId, *inbox, *cursor)) {
            const std::string address = SenderAddress::normalized(message.fromAddr);
            if (address.empty() || run.isOwn(address)) {
                continue;
            }
            bool hold = false;
            if (const std::optional<Screener::Decision> decided = run.decision(address); !decided) {
                hold = run.recordNewSender(address, message);
            } else if (*decided == Screener::Decision::pending || (*decided == Screener::Decision::blocked && !folder)) {
                hold = true;
            } else if (*decided == Screener::Decision::blocked) {
                run.mark(message.id, "blocked");
                if (queue.enqueue(MailAction::move(*inbox, *folder), message.id)) {
                    ++queued;
                }
            }
            if (hold) {
                run.mark(message.id, "pending");
                // Held mail leaves the unread count of every mailbox that links it.
                if (!message.isSeen) {
                    for (const std::int64_t mailbox : MessageStore::mailboxIds(db, message.id)) {
                        counters.unreadChanged(mailbox, false);
                    }
                }
            }
        }
        return queued;
    });
}

std::unordered_set<std::string> ScreenerStore::ownAddresses(Connection& db)
{
    Statement statement = db.prepare("SELECT email FROM account UNION SELECT email FROM identity");
    std::unordered_set<std::string> own;
    while (statement.step()) {
        own.insert(SenderAddress::normalized(statement.columnTextView(0)));
    }
    return own;
}

}  // namespace corvane
