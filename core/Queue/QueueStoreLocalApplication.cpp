/*
 * Applies one mail action to the local tables at once, without contacting the server. applyLocally
 * reads the message's state, then follows the one branch that fits: read and flag changes update
 * the message row, a label adds a link, and move, archive and trash go through applyPlacement,
 * which asks placementTarget where the message goes. Counter changes are reported to the caller's
 * MailboxCounters::Changes, so the links and the reports must stay in step. Everything runs on the
 * connection passed in.
 */
#include "Queue/QueueStore.h"

#include "Database/Connection.h"
#include "Storage/MessageStore.h"

#include <algorithm>
#include <iterator>
#include <variant>

namespace corvane {

namespace {

// Ids in left that are not in right; for {1, 2} and {2, 5} that is {1}. std::set_difference needs
// sorted input, which std::set guarantees.
std::set<std::int64_t> difference(const std::set<std::int64_t>& left, const std::set<std::int64_t>& right)
{
    std::set<std::int64_t> result;
    std::set_difference(left.begin(), left.end(), right.begin(), right.end(), std::inserter(result, result.end()));
    return result;
}

// An id with no account row answers false and is then handled as a folder account.
bool isGmailAccount(Connection& db, std::int64_t accountId)
{
    Statement statement = db.prepare("SELECT kind FROM account WHERE id = ?");
    statement.bind(1, accountId);
    return statement.step() && statement.columnText(0) == "gmail";
}

// A queued move or label may name a mailbox that has since gone (deleted on another client):
// linking to it would break the foreign key and fail the whole write that replays it.
bool mailboxExists(Connection& db, std::int64_t accountId, std::int64_t mailboxId)
{
    // The account is part of the condition, so a mailbox of another account counts as gone.
    Statement statement = db.prepare("SELECT 1 FROM mailbox WHERE id = ? AND account_id = ?");
    statement.bindAll(mailboxId, accountId);
    return statement.step();
}

// Several mailboxes may carry the same role; the order by sort_order and then id makes the choice
// the same on every call.
std::optional<std::int64_t> mailboxWithRole(Connection& db, std::int64_t accountId, std::string_view role)
{
    Statement statement
        = db.prepare("SELECT id FROM mailbox WHERE account_id = ? AND role = ? ORDER BY sort_order, id LIMIT 1");
    statement.bindAll(accountId, role);
    if (!statement.step()) {
        return std::nullopt;
    }
    return statement.columnInt64(0);
}

void link(Connection& db, std::int64_t messageId, std::int64_t mailboxId)
{
    // OR IGNORE leaves an existing link and its uid as they are, but it does not cover foreign
    // keys, so callers check first that the mailbox exists.
    db.execute("INSERT OR IGNORE INTO message_mailbox (message_id, mailbox_id, uid) VALUES (?, ?, NULL)", messageId,
        mailboxId);
}

// `unread`: the message counts in a mailbox's unread counter.
void applyPlacement(Connection& db, const MailAction& action, std::int64_t accountId, std::int64_t messageId,
    bool unread, const std::set<std::int64_t>& before, MailboxCounters::Changes& counters)
{
    const bool isGmail = isGmailAccount(db, accountId);
    const auto target = QueueStore::placementTarget(db, action, accountId, isGmail);
    // Checked before any link is deleted: with no target, or one that has gone, the message stays
    // where it is instead of ending up in no folder. An empty inner value passes, since then there
    // is nothing to link to.
    if (!target || (*target && !mailboxExists(db, accountId, **target))) {
        return;
    }

    if (isGmail) {
        if (std::holds_alternative<MailAction::Archive>(action.value)) {
            db.execute("DELETE FROM message_mailbox WHERE message_id = ? "
                       "AND mailbox_id IN (SELECT id FROM mailbox WHERE role = 'inbox')",
                messageId);
        } else if (std::holds_alternative<MailAction::Trash>(action.value)) {
            // Every label goes here, and the trash mailbox is linked again below.
            db.execute("DELETE FROM message_mailbox WHERE message_id = ?", messageId);
        } else if (const auto* move = std::get_if<MailAction::Move>(&action.value); move && move->from) {
            // On Gmail a move only swaps the one label it names.
            db.execute("DELETE FROM message_mailbox WHERE message_id = ? AND mailbox_id = ?", messageId, *move->from);
        }
    } else {
        // A folder account holds a message in one folder; its labels stay.
        db.execute("DELETE FROM message_mailbox WHERE message_id = ? "
                   "AND mailbox_id IN (SELECT id FROM mailbox WHERE is_label = 0)",
            messageId);
    }
    // Linking comes after the deletes, so a move to the folder the message already lies in gets
    // its link back. Only an archive on Gmail has no target here.
    if (*target) {
        link(db, messageId, **target);
    }

    // The counters follow the real change in links, not the action. With {1, 4} before and {4, 7}
    // after, 1 is unlinked, 7 is linked and 4 is not reported.
    const std::set<std::int64_t> after = MessageStore::mailboxIds(db, messageId);
    for (const std::int64_t lost : difference(before, after)) {
        counters.unlinked(lost, unread);
    }
    for (const std::int64_t gained : difference(after, before)) {
        counters.linked(gained, unread);
    }
}

}  // namespace

// A message that is not in the table changes nothing.
void QueueStore::applyLocally(Connection& db, const MailAction& action, std::int64_t accountId, std::int64_t messageId,
    MailboxCounters::Changes& counters)
{
    bool isSeen = false;
    bool heldInScreener = false;
    std::optional<std::int64_t> threadId;
    {
        // IS yields 0 or 1 even when screener_state is NULL, where = would yield NULL.
        Statement statement
            = db.prepare("SELECT is_seen, thread_id, screener_state IS 'pending' FROM message WHERE id = ?");
        statement.bind(1, messageId);
        if (!statement.step()) {
            return;
        }
        isSeen = statement.columnInt64(0) != 0;
        threadId = statement.optionalInt64(1);
        heldInScreener = statement.columnInt64(2) != 0;
    }
    // Must be read before any link changes, as applyPlacement compares it with the links
    // afterwards.
    const std::set<std::int64_t> before = MessageStore::mailboxIds(db, messageId);
    // The mailbox counters leave out mail waiting in the screener; the thread counter counts it.
    const bool mailboxUnread = !isSeen && !heldInScreener;

    if (const auto* seen = std::get_if<MailAction::SetSeen>(&action.value)) {
        // Without this return, setting the same value again would report an unread change that did
        // not happen.
        if (isSeen == seen->seen) {
            return;
        }
        db.execute("UPDATE message SET is_seen = ? WHERE id = ?", seen->seen, messageId);
        if (!heldInScreener) {
            for (const std::int64_t mailboxId : before) {
                counters.unreadChanged(mailboxId, !seen->seen);
            }
        }
        // Runs after the UPDATE so the recount sees the new value, and for held messages too.
        if (threadId) {
            MessageStore::recountThreads(db, {*threadId});
        }
        return;
    }
    if (const auto* flagged = std::get_if<MailAction::SetFlagged>(&action.value)) {
        db.execute("UPDATE message SET is_flagged = ? WHERE id = ?", flagged->flagged, messageId);
        return;
    }
    if (const auto* label = std::get_if<MailAction::Label>(&action.value)) {
        // A label the message already has must not be reported as linked a second time.
        if (before.contains(label->mailboxId) || !mailboxExists(db, accountId, label->mailboxId)) {
            return;
        }
        link(db, messageId, label->mailboxId);
        counters.linked(label->mailboxId, mailboxUnread);
        return;
    }
    if (action.isPlacement()) {
        applyPlacement(db, action, accountId, messageId, mailboxUnread, before, counters);
    }
    // Sends and drafts change no local row.
}

// The outer optional says whether the action can be placed at all, the inner one which mailbox
// gains the message. Archiving on a folder account with no archive mailbox gives an empty outer
// value, and applyPlacement then does nothing; archiving on Gmail gives a set outer value with an
// empty inner one. A move's mailbox is returned unchecked, so the caller must test that it exists.
std::optional<std::optional<std::int64_t>> QueueStore::placementTarget(
    Connection& db, const MailAction& action, std::int64_t accountId, bool isGmail)
{
    using Target = std::optional<std::optional<std::int64_t>>;
    if (const auto* move = std::get_if<MailAction::Move>(&action.value)) {
        return Target(move->to);
    }
    if (std::holds_alternative<MailAction::Archive>(action.value)) {
        // Gmail archives by taking the inbox label away; there is no archive folder to go to.
        if (isGmail) {
            // The inner type is spelled out because Target(std::nullopt) would make the outer
            // optional empty, which means no placement.
            return Target(std::optional<std::int64_t>());
        }
        if (const auto archive = mailboxWithRole(db, accountId, "archive")) {
            return Target(*archive);
        }
        return std::nullopt;
    }
    if (std::holds_alternative<MailAction::Trash>(action.value)) {
        if (const auto trash = mailboxWithRole(db, accountId, "trash")) {
            return Target(*trash);
        }
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace corvane
