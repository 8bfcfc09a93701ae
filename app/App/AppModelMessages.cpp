// Actions on the selected messages: read and flag changes, archive, trash and move through the
// mail service's queue, the selection after a removal, stepping through the list, the account in
// view and jumping to a mailbox by role.
#include "App/AppModel.h"

#include "Platform/Log.h"
#include "Storage/MessageStore.h"
#include "Queue/MailAction.h"

#include <algorithm>
#include <exception>
#include <map>
#include <utility>

namespace corvane {

namespace {

// Empty both when nothing is selected and when the selection names no single mailbox.
std::optional<std::int64_t> selectedMailboxId(const std::optional<MailboxSelection>& selection)
{
    return selection ? selection->mailboxId() : std::nullopt;
}

}  // namespace

// With 30, 10, 20 in the list and 5, 10, 20, 30 selected, the result is 30, 10, 20, 5.
std::vector<std::int64_t> AppModel::selectedInOrder() const
{
    // The first position of a repeated id counts.
    std::map<std::int64_t, std::size_t> positions;
    for (std::size_t index = 0; index < visibleMessageIds_.size(); ++index) {
        positions.emplace(visibleMessageIds_[index], index);
    }
    std::vector<std::int64_t> ordered(selectedMessageIds_.begin(), selectedMessageIds_.end());
    const auto key = [&](std::int64_t id) {
        const auto found = positions.find(id);
        // An id outside the list gets the position after the last row, so it sorts behind the
        // visible ones; the id as second part decides between several of those.
        return std::pair(found == positions.end() ? visibleMessageIds_.size() : found->second, id);
    };
    std::stable_sort(
        ordered.begin(), ordered.end(), [&](std::int64_t left, std::int64_t right) { return key(left) < key(right); });
    return ordered;
}

// Reads on the calling thread, in one read call, and keeps the order of the ids. Ids with no
// stored message are skipped, so the result can be shorter than the request. A failed read is
// logged and gives an empty result, which callers treat as nothing to do.
std::vector<Message> AppModel::messages(const std::vector<std::int64_t>& ids) const
{
    const MailStore* store = readyStore();
    if (!store || ids.empty()) {
        return {};
    }
    std::vector<Message> loaded;
    try {
        loaded = store->database()->reader().read([&](Connection& db) {
            std::vector<Message> found;
            for (const std::int64_t id : ids) {
                if (std::optional<Message> message = MessageStore::message(db, id)) {
                    found.push_back(std::move(*message));
                }
            }
            return found;
        });
    } catch (...) {
        Log::warning("app", "Meddelandena kunde inte läsas: " + Log::describe(std::current_exception()));
    }
    return loaded;
}

void AppModel::setSeen(const std::vector<std::int64_t>& ids, std::optional<bool> seen)
{
    // The four parts are the field to compare, the action to queue, the store function used
    // without a service, and the start of the log text. They must all concern the same flag.
    setMessageFlag(ids, seen,
        {&Message::isSeen, &MailAction::setSeen, &MessageStore::setSeen, "Läsmarkeringen kunde inte sparas: "});
}

void AppModel::setFlagged(const std::vector<std::int64_t>& ids, std::optional<bool> flagged)
{
    setMessageFlag(ids, flagged,
        {&Message::isFlagged, &MailAction::setFlagged, &MessageStore::setFlagged, "Flaggan kunde inte sparas: "});
}

// An empty value means toggle. With two of three messages read, the target becomes read and just
// the third is changed; with all three read, all become unread.
void AppModel::setMessageFlag(const std::vector<std::int64_t>& ids, std::optional<bool> value, const MessageFlag& flag)
{
    const std::vector<Message> loaded = messages(ids);
    if (loaded.empty()) {
        return;
    }
    // Any message without the flag sets it on all; only a selection that has it everywhere clears it.
    const bool target = value.value_or(
        !std::all_of(loaded.begin(), loaded.end(), [&](const Message& message) { return message.*flag.field; }));
    for (const Message& message : loaded) {
        // Messages that already have the target value cause no action.
        if (message.*flag.field == target || !message.id) {
            continue;
        }
        if (mail_) {
            mail_->perform(flag.action(target), *message.id);
        } else if (const MailStore* store = readyStore()) {
            // Before start-up has made the mail service, the store alone changes.
            try {
                (MessageStore(*store).*flag.store)(*message.id, target);
            } catch (...) {
                Log::warning("app", flag.failure + Log::describe(std::current_exception()));
            }
        }
    }
}

// One entry for each id, at the same index: the selected mailbox if the message is in it,
// otherwise empty. With mailbox 7 selected and only the first of two messages in it, the result is
// 7 and empty.
std::vector<std::optional<std::int64_t>> AppModel::sourcesOf(const std::vector<std::int64_t>& ids) const
{
    std::vector<std::optional<std::int64_t>> sources(ids.size());
    const std::optional<std::int64_t> selected = selectedMailboxId(selection_);
    const MailStore* store = readyStore();
    if (!selected || !store) {
        return sources;
    }
    try {
        store->database()->reader().read([&](Connection& db) {
            for (std::size_t index = 0; index < ids.size(); ++index) {
                const std::vector<std::int64_t> links = MessageStore::mailboxIds(db, ids[index]);
                // A message can be linked to several mailboxes, so the selected one is looked for
                // among all its links.
                if (std::find(links.begin(), links.end(), *selected) != links.end()) {
                    sources[index] = selected;
                }
            }
        });
    } catch (...) {
        // Without an origin the engine finds the message where the store has it.
        Log::warning("app", "Meddelandenas mappar kunde inte läsas: " + Log::describe(std::current_exception()));
        // Drops what was filled in before the failure, so that all the messages are treated alike.
        std::fill(sources.begin(), sources.end(), std::nullopt);
    }
    return sources;
}

void AppModel::archive(const std::vector<std::int64_t>& ids)
{
    remove(ids, false);
}

void AppModel::trash(const std::vector<std::int64_t>& ids)
{
    remove(ids, true);
}

void AppModel::remove(const std::vector<std::int64_t>& ids, bool toTrash)
{
    if (!mail_ || ids.empty()) {
        return;
    }
    // Read while the list still shows the messages.
    const std::optional<std::int64_t> next = selectionAfterRemoving(std::set(ids.begin(), ids.end()));
    // All origins are read before the first action is queued, so no action can change the links
    // that a later origin is read from.
    const std::vector<std::optional<std::int64_t>> sources = sourcesOf(ids);
    for (std::size_t index = 0; index < ids.size(); ++index) {
        mail_->perform(toTrash ? MailAction::trash(sources[index]) : MailAction::archive(sources[index]), ids[index]);
    }
    // The target chosen above is applied after the loop; it is empty when the setting says none or
    // nothing else is left in the list.
    setSelectedMessageId(next);
}

// Returns how many messages were handed to the mail service, not how many have finished moving.
// Zero means that nothing was done: no service, a target that is not loaded, or no message that
// qualifies.
int AppModel::move(const std::vector<std::int64_t>& ids, std::int64_t mailboxId)
{
    if (!mail_) {
        return 0;
    }
    const std::optional<Mailbox> target = loadedMailbox(mailboxId);
    if (!target) {
        return 0;
    }
    std::vector<std::int64_t> kept;
    for (const Message& message : messages(ids)) {
        // The target belongs to one account, so messages of other accounts are left where they are
        // and are not counted.
        if (message.accountId == target->accountId && message.id) {
            kept.push_back(*message.id);
        }
    }
    if (kept.empty()) {
        return 0;
    }
    // A move into the mailbox being shown takes nothing out of the list, so the selection is left
    // alone.
    const bool staysInView = selectedMailboxId(selection_) == mailboxId;
    std::optional<std::int64_t> next;
    if (!staysInView) {
        next = selectionAfterRemoving(std::set(kept.begin(), kept.end()));
    }
    const std::vector<std::optional<std::int64_t>> sources = sourcesOf(kept);
    for (std::size_t index = 0; index < kept.size(); ++index) {
        mail_->perform(MailAction::move(sources[index], mailboxId), kept[index]);
    }
    if (!staysInView) {
        setSelectedMessageId(next);
    }
    return static_cast<int>(kept.size());
}

// Picks a neighbour of the removed rows. With 1, 2, 3, 4, 5 in the list and 2 and 4 removed, the
// candidates are 5 after and 1 before; 3, between them, is not considered. "previous" gives 1 and
// other modes give 5.
std::optional<std::int64_t> AppModel::selectionAfterRemoving(const std::set<std::int64_t>& removed) const
{
    const QString mode = environment_.userDefault(QStringLiteral("afterMoveSelection")).toString();
    if (mode == QStringLiteral("none")) {
        return std::nullopt;
    }
    const std::vector<std::int64_t>& list = visibleMessageIds_;
    std::optional<std::size_t> first;
    std::optional<std::size_t> last;
    for (std::size_t index = 0; index < list.size(); ++index) {
        if (removed.contains(list[index])) {
            // Keeps the first hit, while last moves on with each one.
            first = first.value_or(index);
            last = index;
        }
    }
    // None of the removed messages is in the list, so there is no place to look for a neighbour
    // from.
    if (!first) {
        return std::nullopt;
    }
    std::optional<std::int64_t> after;
    for (std::size_t index = *last + 1; index < list.size() && !after; ++index) {
        if (!removed.contains(list[index])) {
            after = list[index];
        }
    }
    std::optional<std::int64_t> before;
    // The index stays one above the row being tested, so the unsigned counter stops at 0 instead
    // of wrapping round.
    for (std::size_t index = *first; index > 0 && !before; --index) {
        if (!removed.contains(list[index - 1])) {
            before = list[index - 1];
        }
    }
    if (mode == QStringLiteral("previous")) {
        return before ? before : after;
    }
    // Each direction falls back on the other: when the last rows are removed, the nearest row
    // above is chosen. An unset mode ends here too.
    return after ? after : before;
}

// Steps from the lowest selected row. With 10, 20, 30 in the list and 10 and 20 selected, a step
// of 1 gives 30 and a step of -1 gives 10.
void AppModel::selectAdjacent(int step)
{
    const std::vector<std::int64_t>& list = visibleMessageIds_;
    if (list.empty()) {
        return;
    }
    const std::vector<std::int64_t> ordered = selectedInOrder();
    if (!ordered.empty()) {
        // Selected ids outside the list sort last, so even one of them makes this search fail and
        // the step starts from an end of the list.
        const auto anchor = std::find(list.begin(), list.end(), ordered.back());
        if (anchor != list.end()) {
            // Signed, because a step up from the first row gives -1 before the clamp brings it
            // back to 0.
            const auto position = static_cast<long long>(anchor - list.begin()) + step;
            const auto clamped = std::clamp<long long>(position, 0, static_cast<long long>(list.size()) - 1);
            setSelectedMessageId(list[static_cast<std::size_t>(clamped)]);
            return;
        }
    }
    // Without an anchor, going down starts at the top and going up at the bottom.
    setSelectedMessageId(step >= 1 ? list.front() : list.back());
}

// A selected mailbox decides alone: if it is not loaded the answer is empty, and the selected
// message is not consulted. Otherwise a single selected message gives its account, which takes a
// database read.
std::optional<std::int64_t> AppModel::viewedAccountId() const
{
    if (const std::optional<std::int64_t> mailboxId = selectedMailboxId(selection_)) {
        const std::optional<Mailbox> mailbox = loadedMailbox(*mailboxId);
        return mailbox ? std::optional(mailbox->accountId) : std::nullopt;
    }
    if (selectedMessageIds_.size() != 1) {
        return std::nullopt;
    }
    const std::vector<Message> loaded = messages({*selectedMessageIds_.begin()});
    return loaded.empty() ? std::nullopt : std::optional(loaded.front().accountId);
}

// Stays within the account in view. With none in view, the inbox means the unified one and any
// other role goes to the first account.
void AppModel::goTo(MailboxRole role)
{
    std::optional<std::int64_t> accountId = viewedAccountId();
    if (role == MailboxRole::inbox && !accountId) {
        setSelection(MailboxSelection::unifiedInbox());
        return;
    }
    if (!accountId) {
        if (accountTrees_.empty()) {
            return;
        }
        accountId = accountTrees_.front().account.id;
    }
    for (const AccountTree& tree : accountTrees_) {
        if (tree.account.id != accountId) {
            continue;
        }
        for (const Mailbox& mailbox : tree.mailboxes) {
            if (mailbox.role == role && mailbox.id) {
                setSelection(MailboxSelection::mailbox(*mailbox.id));
                return;
            }
        }
        // The account has no mailbox with this role, so the selection stays; other accounts are
        // not searched.
        return;
    }
}

}  // namespace corvane
