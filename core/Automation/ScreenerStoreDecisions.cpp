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

// The account's held messages, of one sender when given.
std::vector<std::int64_t> heldMessages(
    Connection& db, std::int64_t accountId, const std::optional<std::string>& address)
{
    Statement statement = db.prepare("SELECT id FROM message INDEXED BY message_screener "
                                     "WHERE screener_state = 'pending' AND account_id = ?1 "
                                     "AND (?2 IS NULL OR cv_sender_address(from_addr) = ?2) ORDER BY id");
    statement.bindAll(accountId, address ? std::optional(SenderAddress::normalized(*address)) : std::nullopt);
    std::vector<std::int64_t> ids;
    while (statement.step()) {
        ids.push_back(statement.columnInt64(0));
    }
    return ids;
}

void linkedMailboxes(Connection& db, std::int64_t messageId, std::set<std::int64_t>& into)
{
    const std::vector<std::int64_t> links = MessageStore::mailboxIds(db, messageId);
    into.insert(links.begin(), links.end());
}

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
    store_.database()->writer().write([&](Connection& db) {
        decide(db, accountId, sender, Screener::Decision::allowed, now);
        releasePending(db, accountId, sender);
    });
}

std::int64_t ScreenerStore::blockSender(
    std::int64_t accountId, const std::string& address, std::optional<std::int64_t> folderId, TimePoint now) const
{
    const std::string sender = SenderAddress::normalized(address);
    return store_.database()->writer().write([&](Connection& db) {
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
        // Held mail counted in no unread counter; once blocked it counts where the move leaves it.
        std::set<std::int64_t> recounted{*folder};
        QueueStore::Batch queue(db, accountId, now);
        for (const std::int64_t messageId : heldMessages(db, accountId, sender)) {
            linkedMailboxes(db, messageId, recounted);
            db.execute("UPDATE message SET screener_state = 'blocked' WHERE id = ?", messageId);
            if (queue.enqueue(MailAction::move(inbox, *folder), messageId)) {
                ++moves;
            }
        }
        MessageStore::recount(db, recounted);
        return moves;
    });
}

void ScreenerStore::resetSender(std::int64_t accountId, const std::string& address) const
{
    const std::string sender = SenderAddress::normalized(address);
    store_.database()->writer().write([&](Connection& db) {
        db.execute("DELETE FROM screener_sender WHERE account_id = ? AND address = ?", accountId, sender);
    });
}

void ScreenerStore::releasePending(Connection& db, std::int64_t accountId, const std::optional<std::string>& address)
{
    const std::vector<std::int64_t> held = heldMessages(db, accountId, address);
    if (held.empty()) {
        return;
    }
    std::set<std::int64_t> recounted;
    Statement release = db.prepare("UPDATE message SET screener_state = NULL WHERE id = ?");
    for (const std::int64_t messageId : held) {
        linkedMailboxes(db, messageId, recounted);
        release.reset();
        release.bind(1, messageId);
        release.run();
    }
    MessageStore::recount(db, recounted);
}

std::vector<Screener::Sender> ScreenerStore::screenerSenders(
    std::optional<std::int64_t> accountId, std::optional<Screener::Decision> decision) const
{
    return store_.database()->reader().read([&](Connection& db) {
        // Counted in one pass over the held mail, not once per sender.
        std::map<std::pair<std::int64_t, std::string>, std::int64_t> waiting;
        Statement held = db.prepare("SELECT account_id, cv_sender_address(from_addr), COUNT(*) "
                                    "FROM message INDEXED BY message_screener "
                                    "WHERE screener_state = 'pending' GROUP BY 1, 2");
        while (held.step()) {
            waiting[{held.columnInt64(0), held.columnText(1)}] = held.columnInt64(2);
        }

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
        if (!statement.step() || statement.isNull(0)) {
            return std::nullopt;
        }
        return enumFromString<Screener::Decision>(statement.columnTextView(0));
    });
}

std::int64_t ScreenerStore::screenerPendingCount(Connection& db)
{
    Statement statement = db.prepare("SELECT COUNT(*) FROM (SELECT DISTINCT m.account_id, cv_sender_address(m.from_addr) "
                                     "FROM message m INDEXED BY message_screener JOIN account a ON a.id = m.account_id "
                                     "WHERE m.screener_state = 'pending' AND a.status = 'active')");
    statement.step();
    return statement.columnInt64(0);
}

bool ScreenerStore::screenerInUse(Connection& db)
{
    Statement statement = db.prepare("SELECT EXISTS (SELECT 1 FROM account a JOIN setting s "
                                     "ON s.key = 'screener.enabled.' || a.id "
                                     "WHERE a.status = 'active' AND s.value_json = 'true')");
    statement.step();
    return statement.columnInt64(0) != 0;
}

}  // namespace corvane
