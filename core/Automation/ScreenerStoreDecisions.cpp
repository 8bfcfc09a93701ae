// The user's decisions about senders, the held mail they release or move, and the screener's
// lists and counts.
#include "Automation/ScreenerStore.h"

#include "Automation/AutomationSettings.h"
#include "Automation/NewInboxMail.h"
#include "Automation/ScreenerError.h"
#include "Coding/StoredForms.h"
#include "Database/Connection.h"
#include "Queue/MailAction.h"
#include "Queue/QueueStore.h"
#include "Storage/MessageStore.h"
#include "Storage/SenderAddress.h"

#include <map>
#include <utility>

namespace corvane {

namespace {

// The seen flag is read along with the id so that leaveHold can settle the counters without
// another query.
struct HeldMessage {
    std::int64_t id;
    bool isSeen;
};

// The account's held messages, of one sender when given.
std::vector<HeldMessage> heldMessages(Connection& db, std::int64_t accountId, const std::optional<std::string>& address)
{
    // SQLite refuses to prepare this statement if the index named here cannot be used, so changing
    // the index or the condition on screener_state means checking this query. A null ?2 switches
    // the sender test off; otherwise both sides are in SenderAddress's form.
    Statement statement = db.prepare("SELECT id, is_seen FROM message INDEXED BY message_screener "
                                     "WHERE screener_state = 'pending' AND account_id = ?1 "
                                     "AND (?2 IS NULL OR cv_sender_address(from_addr) = ?2) ORDER BY id");
    statement.bindAll(accountId, address ? std::optional(SenderAddress::normalized(*address)) : std::nullopt);
    // The rows are collected before returning because callers go on to change screener_state, the
    // very column this query selects by.
    std::vector<HeldMessage> held;
    while (statement.step()) {
        held.push_back(HeldMessage{.id = statement.columnInt64(0), .isSeen = statement.columnInt64(1) != 0});
    }
    return held;
}

// Held mail counts as read everywhere it is linked; once it is no longer held, an unseen message
// counts as unread again.
void leaveHold(Connection& db, MailboxCounters::Changes& counters, const HeldMessage& message, std::string_view state)
{
    // An empty state is stored as NULL, which marks the message as ordinary mail again.
    db.execute("UPDATE message SET screener_state = ? WHERE id = ?",
        state.empty() ? std::nullopt : std::optional(std::string(state)), message.id);
    if (message.isSeen) {
        return;
    }
    // Each mailbox the message is linked to gains one unread: an unseen message in the inbox and
    // under two labels changes three counters.
    for (const std::int64_t mailbox : MessageStore::mailboxIds(db, message.id)) {
        counters.unreadChanged(mailbox, true);
    }
}

// Keeps one row per account and address, so `address` must already be normalised, or the same
// sender could get a second row. A repeated decision renews decided_at: a sender allowed on Monday
// and blocked on Friday moves up the list of screenerSenders but keeps Monday's first_seen.
void decide(Connection& db, std::int64_t accountId, const std::string& address, Screener::Decision decision,
    ScreenerStore::TimePoint now)
{
    // A new row has no name and was first seen now; an existing one keeps both.
    const std::string nowText = StoredForms::formatDate(now);
    db.execute("INSERT INTO screener_sender (account_id, address, name, decision, first_seen, decided_at) "
               "VALUES (?1, ?2, '', ?3, ?4, ?4) "
               "ON CONFLICT (account_id, address) DO UPDATE SET decision = excluded.decision, "
               "decided_at = excluded.decided_at",
        accountId, address, toString(decision), nowText);
}

}  // namespace

void ScreenerStore::approveSender(std::int64_t accountId, const std::string& address, TimePoint now) const
{
    const std::string sender = SenderAddress::normalized(address);
    // The decision, the released messages and the counter changes belong to one write, so mail
    // cannot be released without the decision being stored.
    store_.database()->countedWrite([&](Connection& db, MailboxCounters::Changes& counters) {
        decide(db, accountId, sender, Screener::Decision::allowed, now);
        releasePending(db, counters, accountId, sender);
    });
}

std::int64_t ScreenerStore::blockSender(
    std::int64_t accountId, const std::string& address, std::optional<std::int64_t> folderId, TimePoint now) const
{
    const std::string sender = SenderAddress::normalized(address);
    return store_.database()->countedWrite([&](Connection& db, MailboxCounters::Changes& counters) {
        // A folder passed in wins over the stored one. Both go through the validation below, since
        // a stored folder may have stopped being suitable after it was chosen.
        const std::optional<std::int64_t> folder = folderId ? folderId : screenerSettings(db, accountId).blockedFolderId;
        if (!folder) {
            throw ScreenerError(ScreenerError::Case::noFolder);
        }
        validateScreenerFolder(db, accountId, *folder);
        // A folder chosen while blocking becomes the account's screener folder.
        AutomationSettings::writeInteger(db, AutomationSettings::screenerFolderKey(accountId), *folder);
        decide(db, accountId, sender, Screener::Decision::blocked, now);

        const std::optional<std::int64_t> inbox = NewInboxMail::inbox(db, accountId);
        std::int64_t moves = 0;
        // The batch works on the same connection and counters as leaveHold, so the state changes,
        // the queued moves and the unread counts are all part of this write.
        QueueStore::Batch queue(db, counters, accountId, now);
        for (const HeldMessage& message : heldMessages(db, accountId, sender)) {
            // Counted as unread again where it is, so the move takes it from there.
            leaveHold(db, counters, message, "blocked");
            // Only moves the queue accepted are counted. With three held messages and one enqueue
            // that returns false, the result is 2, though all three are now marked blocked.
            if (queue.enqueue(MailAction::move(inbox, *folder), message.id)) {
                ++moves;
            }
        }
        return moves;
    });
}

void ScreenerStore::resetSender(std::int64_t accountId, const std::string& address) const
{
    const std::string sender = SenderAddress::normalized(address);
    // No message changes here, so a plain write without counters is enough.
    store_.database()->writer().write([&](Connection& db) {
        db.execute("DELETE FROM screener_sender WHERE account_id = ? AND address = ?", accountId, sender);
    });
}

// Runs in the caller's write and adds to the caller's counters, so the caller decides what else is
// stored together with the release. Only pending messages are touched; blocked ones keep their
// state.
void ScreenerStore::releasePending(Connection& db, MailboxCounters::Changes& counters, std::int64_t accountId,
    const std::optional<std::string>& address)
{
    for (const HeldMessage& message : heldMessages(db, accountId, address)) {
        leaveHold(db, counters, message, "");
    }
}

std::vector<Screener::Sender> ScreenerStore::screenerSenders(
    std::optional<std::int64_t> accountId, std::optional<Screener::Decision> decision) const
{
    return store_.database()->reader().read([&](Connection& db) {
        // Counted in one pass over the held mail, not once per sender.
        std::map<std::pair<std::int64_t, std::string>, std::int64_t> waiting;
        // Grouped by account and normalised sender, the same pair that serves as the key of
        // `waiting`, so differently written forms of one address add up to one count.
        Statement held = db.prepare("SELECT account_id, cv_sender_address(from_addr), COUNT(*) "
                                    "FROM message INDEXED BY message_screener "
                                    "WHERE screener_state = 'pending' GROUP BY 1, 2");
        while (held.step()) {
            waiting[{held.columnInt64(0), held.columnText(1)}] = held.columnInt64(2);
        }

        // A null ?1 or ?2 switches its filter off. SQLite ranks NULL lowest, so in descending
        // order rows without a decided_at come last, and first_seen orders them among themselves.
        Statement statement = db.prepare(
            "SELECT account_id, address, name, decision, first_seen FROM screener_sender "
            "WHERE (?1 IS NULL OR account_id = ?1) AND (?2 IS NULL OR decision = ?2) "
            "ORDER BY decided_at DESC, first_seen DESC LIMIT ?3");
        statement.bindAll(accountId,
            decision ? std::optional<std::string>(std::string(toString(*decision))) : std::nullopt, sendersLimit);
        std::vector<Screener::Sender> senders;
        while (statement.step()) {
            Screener::Sender sender{
                .accountId = statement.columnInt64(0),
                .address = statement.columnText(1),
                .name = statement.columnText(2),
                .decision = enumFromString<Screener::Decision>(statement.columnTextView(3))
                                .value_or(Screener::Decision::pending),
                .firstSeen = StoredForms::parseDate(statement.columnTextView(4)).value_or(TimePoint{}),
            };
            // The stored address is normalised again so that it has the form cv_sender_address
            // gave the map's keys. A sender with no held mail has no entry and gets 0.
            const auto found = waiting.find({sender.accountId, SenderAddress::normalized(sender.address)});
            sender.waiting = found == waiting.end() ? 0 : found->second;
            senders.push_back(std::move(sender));
        }
        return senders;
    });
}

std::set<std::int64_t> ScreenerStore::senderMessages(
    Connection& db, std::int64_t accountId, const std::string& address, const std::vector<std::int64_t>& ids)
{
    // The ids travel as one JSON array, such as [4,7,9], so the statement has the same three
    // parameters however many there are. An empty list matches nothing, and an id given twice is
    // found once.
    Statement statement = db.prepare("SELECT id FROM message WHERE id IN (SELECT value FROM json_each(?)) "
                                     "AND account_id = ? AND cv_sender_address(from_addr) = ?");
    statement.bindAll(StoredForms::writeJson(nlohmann::json(ids)), accountId, SenderAddress::normalized(address));
    std::set<std::int64_t> found;
    while (statement.step()) {
        found.insert(statement.columnInt64(0));
    }
    return found;
}

std::optional<Screener::Decision> ScreenerStore::screenerState(std::int64_t messageId) const
{
    return store_.database()->reader().read([&](Connection& db) -> std::optional<Screener::Decision> {
        Statement statement = db.prepare("SELECT screener_state FROM message WHERE id = ?");
        statement.bind(1, messageId);
        // A missing message and a NULL state give the same answer, so callers cannot tell them
        // apart.
        if (!statement.step() || statement.isNull(0)) {
            return std::nullopt;
        }
        return enumFromString<Screener::Decision>(statement.columnTextView(0));
    });
}

std::int64_t ScreenerStore::screenerPendingCount(Connection& db)
{
    // The account is part of what is distinct: one address with five held messages spread over two
    // active accounts counts as 2.
    Statement statement = db.prepare("SELECT COUNT(*) FROM (SELECT DISTINCT m.account_id, cv_sender_address(m.from_addr) "
                                     "FROM message m INDEXED BY message_screener JOIN account a ON a.id = m.account_id "
                                     "WHERE m.screener_state = 'pending' AND a.status = 'active')");
    // COUNT without grouping yields exactly one row even when nothing is held, so the result of
    // step() needs no test.
    statement.step();
    return statement.columnInt64(0);
}

bool ScreenerStore::screenerInUse(Connection& db)
{
    // The setting key is put together in SQL, for account 7 as screener.enabled.7, and must stay
    // the same as the key the switch is stored under. Only the exact text true counts as on; a
    // missing row counts as off.
    Statement statement = db.prepare("SELECT EXISTS (SELECT 1 FROM account a JOIN setting s "
                                     "ON s.key = 'screener.enabled.' || a.id "
                                     "WHERE a.status = 'active' AND s.value_json = 'true')");
    statement.step();
    return statement.columnInt64(0) != 0;
}

}  // namespace corvane
