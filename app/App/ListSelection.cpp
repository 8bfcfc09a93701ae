/*
 * Holds the state of the message list and works out where the selection goes next. Setters store
 * through assign() and signal only on a change. setVisibleRows() rebuilds the id list and the
 * id-to-row index together; the row lookups, the ordering of the selection and the stepping all
 * depend on that index matching the rows. Each applied sidebar value runs followSidebar(), which
 * replaces a selection that no longer exists.
 */
#include "App/ListSelection.h"

#include "App/AppContext.h"
#include "App/FieldAssignment.h"
#include "App/SidebarState.h"

#include <algorithm>
#include <utility>

namespace corvane {

ListSelection::ListSelection(const AppContext& context, const SidebarState& sidebar, QObject* parent)
    : QObject(parent)
    , context_(context)
    , sidebar_(sidebar)
{
    connect(&sidebar, &SidebarState::applied, this, &ListSelection::followSidebar);
}

void ListSelection::setSelection(std::optional<MailboxSelection> selection)
{
    if (assign(selection_, std::move(selection))) {
        emit selectionChanged();
    }
}

std::optional<std::int64_t> ListSelection::selectedMailboxId() const
{
    return selection_ ? selection_->mailboxId() : std::nullopt;
}

void ListSelection::setSelectedMessageIds(std::set<std::int64_t> ids)
{
    if (assign(selectedMessageIds_, std::move(ids))) {
        emit selectedMessageIdsChanged();
    }
}

void ListSelection::setSelectedMessageId(std::optional<std::int64_t> id)
{
    setSelectedMessageIds(id ? std::set<std::int64_t>{*id} : std::set<std::int64_t>{});
}

void ListSelection::setSearchText(QString text)
{
    if (assign(searchText_, std::move(text))) {
        emit searchTextChanged();
    }
}

void ListSelection::setFocusSearch(bool focus)
{
    if (assign(focusSearch_, focus)) {
        emit focusSearchChanged();
    }
}

void ListSelection::setContactShowsAttachments(bool shows)
{
    if (assign(contactShowsAttachments_, shows)) {
        emit contactShowsAttachmentsChanged();
    }
}

void ListSelection::setVisibleRows(std::vector<MessageSummary> rows)
{
    // Equal rows leave the index valid too, so nothing is rebuilt or signalled.
    if (rows == visibleRows_) {
        return;
    }
    visibleRows_ = std::move(rows);
    std::vector<std::int64_t> ids;
    ids.reserve(visibleRows_.size());
    positions_.clear();
    for (std::size_t index = 0; index < visibleRows_.size(); ++index) {
        ids.push_back(visibleRows_[index].id);
        // The first row of a repeated id counts.
        positions_.emplace(visibleRows_[index].id, index);
    }
    // Rows, index and ids are all updated before the first signal, so a directly connected slot
    // sees them agree. Selected ids that have left the list are not dropped here.
    const bool idsChanged = assign(visibleMessageIds_, std::move(ids));
    emit visibleRowsChanged();
    if (idsChanged) {
        emit visibleMessageIdsChanged();
    }
}

std::vector<MessageSummary> ListSelection::rows(const std::vector<std::int64_t>& ids) const
{
    std::vector<MessageSummary> found;
    found.reserve(ids.size());
    for (const std::int64_t id : ids) {
        if (const auto position = positions_.find(id); position != positions_.end()) {
            found.push_back(visibleRows_[position->second]);
        }
    }
    return found;
}

std::vector<std::int64_t> ListSelection::selectedInOrder() const
{
    std::vector<std::int64_t> ordered(selectedMessageIds_.begin(), selectedMessageIds_.end());
    const auto key = [&](std::int64_t id) {
        const auto found = positions_.find(id);
        // An id that is not shown gets the row count as its position, one past the last row, and
        // so sorts behind the shown ones; the id breaks ties. With rows 30, 10, 20 and the
        // selection {5, 10, 30}, the keys are (3,5), (1,10) and (0,30), which gives 30, 10, 5.
        return std::pair(found == positions_.end() ? visibleRows_.size() : found->second, id);
    };
    std::stable_sort(
        ordered.begin(), ordered.end(), [&](std::int64_t left, std::int64_t right) { return key(left) < key(right); });
    return ordered;
}

std::vector<MessageSummary> ListSelection::selectedRows() const
{
    return rows(selectedInOrder());
}

std::optional<std::int64_t> ListSelection::selectionAfterRemoving(const std::set<std::int64_t>& removed) const
{
    return removal().selectionAfter(removed);
}

ListSelection::Removal ListSelection::removal() const
{
    // Copies the ids and the setting, so the result does not change when the list does.
    return {.visible = visibleMessageIds_,
        .mode = context_.userDefault(QStringLiteral("afterMoveSelection")).toString()};
}

// Finds the span from the first to the last removed row and picks the nearest row outside it. With
// rows 1 to 5 and {2, 4} removed, the span is indexes 1 to 3, so "previous" gives 1 and the
// default gives 5. Either falls back to the other side at an end of the list. Any mode besides
// "none" and "previous", an empty one included, acts as the default.
std::optional<std::int64_t> ListSelection::Removal::selectionAfter(const std::set<std::int64_t>& removed) const
{
    if (mode == QStringLiteral("none")) {
        return std::nullopt;
    }
    const std::vector<std::int64_t>& list = visible;
    std::optional<std::size_t> first;
    std::optional<std::size_t> last;
    for (std::size_t index = 0; index < list.size(); ++index) {
        if (removed.contains(list[index])) {
            first = first.value_or(index);
            last = index;
        }
    }
    // None of the removed ids is in the list, so there is no place to select from.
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
    // The index runs one above the row it tests, so the unsigned value stops at 0 instead of
    // wrapping.
    for (std::size_t index = *first; index > 0 && !before; --index) {
        if (!removed.contains(list[index - 1])) {
            before = list[index - 1];
        }
    }
    if (mode == QStringLiteral("previous")) {
        return before ? before : after;
    }
    return after ? after : before;
}

void ListSelection::selectAdjacent(int step)
{
    const std::vector<std::int64_t>& list = visibleMessageIds_;
    if (list.empty()) {
        return;
    }
    const std::vector<std::int64_t> ordered = selectedInOrder();
    if (!ordered.empty()) {
        if (const auto anchor = positions_.find(ordered.back()); anchor != positions_.end()) {
            // Signed arithmetic lets a step go above the first row before clamping: row 1 with
            // step -3 gives -2, which becomes row 0.
            const auto position = static_cast<long long>(anchor->second) + step;
            const auto clamped = std::clamp<long long>(position, 0, static_cast<long long>(list.size()) - 1);
            setSelectedMessageId(list[static_cast<std::size_t>(clamped)]);
            return;
        }
    }
    setSelectedMessageId(step >= 1 ? list.front() : list.back());
}

std::optional<std::int64_t> ListSelection::viewedAccountId() const
{
    if (const std::optional<std::int64_t> mailboxId = selectedMailboxId()) {
        // A selected mailbox decides alone: if the sidebar does not know it, the answer is
        // nothing, and the selected message is not consulted.
        const std::optional<Mailbox> mailbox = sidebar_.mailbox(*mailboxId);
        return mailbox ? std::optional(mailbox->accountId) : std::nullopt;
    }
    // Several messages may belong to different accounts, so only a single one can name the
    // account.
    if (selectedMessageIds_.size() != 1) {
        return std::nullopt;
    }
    // The account is read from the shown rows, so a selected message outside the list gives
    // nothing.
    const std::vector<MessageSummary> selected = rows({*selectedMessageIds_.begin()});
    return selected.empty() ? std::nullopt : std::optional(selected.front().accountId);
}

// Leaves the selection as it is when there are no accounts or when the chosen account has no
// mailbox of that role.
void ListSelection::goTo(MailboxRole role)
{
    std::optional<std::int64_t> accountId = viewedAccountId();
    if (role == MailboxRole::inbox && !accountId) {
        setSelection(MailboxSelection::unifiedInbox());
        return;
    }
    const std::vector<AccountTree>& trees = sidebar_.accountTrees();
    if (!accountId) {
        if (trees.empty()) {
            return;
        }
        accountId = trees.front().account.id;
    }
    for (const AccountTree& tree : trees) {
        if (tree.account.id != accountId) {
            continue;
        }
        for (const Mailbox& mailbox : tree.mailboxes) {
            // The first match in the account's order wins; a mailbox without an id cannot be
            // selected and is passed over.
            if (mailbox.role == role && mailbox.id) {
                setSelection(MailboxSelection::mailbox(*mailbox.id));
                return;
            }
        }
        // The search ends with the matching account, so a role missing there is never taken from
        // another one.
        return;
    }
}

void ListSelection::followSidebar()
{
    // Runs before the mailbox check, which reads the selection afresh; after this fallback there
    // is no mailbox id left, so the second check does nothing.
    if (!sidebar_.screenerInUse() && selection_ && selection_->kind() == MailboxSelection::Kind::screener) {
        setSelection(MailboxSelection::unifiedInbox());
    }
    // Every other selection stays, a contact's too.
    if (const std::optional<std::int64_t> mailboxId = selectedMailboxId(); mailboxId && !sidebar_.mailbox(*mailboxId)) {
        setSelection(MailboxSelection::unifiedInbox());
    }
}

}  // namespace corvane
