/*
 * Turns list rows into queued mail actions. The flag setters share setFlag(), and archive() and
 * trash() share remove(), so the rules for each kind stand once. Where rows may leave the view,
 * the order is fixed: work out the next selection from the list as it is, hand the action to the
 * mail service, then set the selection. Flag changes leave the selection as it was.
 */
#include "App/MessageActions.h"

#include "App/AppContext.h"
#include "App/ListSelection.h"
#include "App/MailService.h"
#include "App/SidebarState.h"
#include "CoreModel/MailboxRole.h"
#include "Queue/MailAction.h"

#include <algorithm>
#include <set>

namespace corvane {

namespace {

std::vector<std::int64_t> idsOf(const std::vector<MessageSummary>& rows)
{
    std::vector<std::int64_t> ids;
    ids.reserve(rows.size());
    for (const MessageSummary& row : rows) {
        ids.push_back(row.id);
    }
    return ids;
}

}  // namespace

// A read or flag change: the row's field and the action that sets it.
struct MessageActions::Flag {
    // A member pointer and a function pointer let setFlag() read and change either flag with the
    // same code.
    bool MessageSummary::*field;
    MailAction (*action)(bool);
};

MessageActions::MessageActions(AppContext& context, ListSelection& list, const SidebarState& sidebar)
    : context_(context)
    , list_(list)
    , sidebar_(sidebar)
{
}

void MessageActions::setSeen(const std::vector<MessageSummary>& rows, std::optional<bool> seen)
{
    setFlag(rows, seen, {&MessageSummary::isSeen, &MailAction::setSeen});
}

void MessageActions::setFlagged(const std::vector<MessageSummary>& rows, std::optional<bool> flagged)
{
    setFlag(rows, flagged, {&MessageSummary::isFlagged, &MailAction::setFlagged});
}

void MessageActions::setFlag(const std::vector<MessageSummary>& rows, std::optional<bool> value, const Flag& flag)
{
    MailService* mail = context_.mail();
    if (!mail || rows.empty()) {
        return;
    }
    // Any row without the flag sets it on all; only a selection that has it everywhere clears it.
    const bool target = value.value_or(
        !std::all_of(rows.begin(), rows.end(), [&](const MessageSummary& row) { return row.*flag.field; }));
    // With nothing asked and rows read, unread, read, not all are read, so the target is true and
    // only the middle row is collected.
    std::vector<std::int64_t> changing;
    for (const MessageSummary& row : rows) {
        if (row.*flag.field != target) {
            changing.push_back(row.id);
        }
    }
    // Empty when a value was asked for that every row already has; then nothing is queued.
    if (!changing.empty()) {
        mail->perform(flag.action(target), std::move(changing), std::nullopt);
    }
}

void MessageActions::archive(const std::vector<MessageSummary>& rows)
{
    remove(rows, false);
}

void MessageActions::trash(const std::vector<MessageSummary>& rows)
{
    remove(rows, true);
}

void MessageActions::remove(const std::vector<MessageSummary>& rows, bool toTrash)
{
    MailService* mail = context_.mail();
    if (!mail || rows.empty()) {
        return;
    }
    std::vector<std::int64_t> ids = idsOf(rows);
    // Decided while the list still shows the rows.
    const std::optional<std::int64_t> next = list_.selectionAfterRemoving(std::set(ids.begin(), ids.end()));
    // The ids are moved away here, so the next selection had to be computed from them first. The
    // selected mailbox goes along as the one the messages are acted on in.
    mail->perform(toTrash ? MailAction::trash() : MailAction::archive(), std::move(ids), list_.selectedMailboxId());
    list_.setSelectedMessageId(next);
}

int MessageActions::move(const std::vector<MessageSummary>& rows, std::int64_t mailboxId)
{
    MailService* mail = context_.mail();
    if (!mail) {
        return 0;
    }
    const std::optional<Mailbox> target = sidebar_.mailbox(mailboxId);
    if (!target) {
        return 0;
    }
    // A move stays within one account: of five rows with two from another account, three are kept
    // and 3 is returned.
    std::vector<std::int64_t> kept;
    for (const MessageSummary& row : rows) {
        if (row.accountId == target->accountId) {
            kept.push_back(row.id);
        }
    }
    if (kept.empty()) {
        return 0;
    }
    // Counted now, because the vector is moved into the call below.
    const int count = static_cast<int>(kept.size());
    const std::optional<std::int64_t> shown = list_.selectedMailboxId();
    // With no mailbox selected, the empty optional equals no id, so the selection moves on.
    const bool staysInView = shown == mailboxId;
    std::optional<std::int64_t> next;
    if (!staysInView) {
        // Asked before the move is queued, while the rows are still in the list.
        next = list_.selectionAfterRemoving(std::set(kept.begin(), kept.end()));
    }
    mail->perform(MailAction::move(std::nullopt, mailboxId), std::move(kept), shown);
    if (!staysInView) {
        list_.setSelectedMessageId(next);
    }
    return count;
}

std::vector<Mailbox> MessageActions::moveTargets(std::int64_t accountId) const
{
    for (const AccountTree& tree : sidebar_.accountTrees()) {
        // An account without an id never matches, since an empty optional differs from every
        // number.
        if (tree.account.id != accountId) {
            continue;
        }
        const std::optional<std::int64_t> excluded = list_.selectedMailboxId();
        std::vector<Mailbox> targets;
        for (const Mailbox& mailbox : tree.mailboxes) {
            // Without the test that a mailbox is selected, one lacking an id would equal the empty
            // optional and be left out.
            if ((excluded && mailbox.id == excluded) || mailbox.role == MailboxRole::drafts
                || mailbox.remoteId == "ALL") {
                continue;
            }
            targets.push_back(mailbox);
        }
        return targets;
    }
    // No tree holds the account, so there is nowhere to move to.
    return {};
}

}  // namespace corvane
