#pragma once

#include "CoreModel/MailboxRole.h"
#include "CoreModel/MailboxSelection.h"
#include "CoreModel/MessageSummary.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace corvane {

class AppContext;
class SidebarState;

// What the message list shows and which of its rows are selected: the mailbox selection, the
// search text, the rows the list delivered last and the selected ids, with the rules that move
// the selection (after a removal, stepping through the list, going to a mailbox by role) and its
// fallbacks when the selected mailbox or the screener goes away. It keeps the rows the list
// shows, so that actions and menus act on them without reading the database.
//
// A field whose type compares equal signals only when a new value differs from the stored one.
// GUI thread only.
class ListSelection : public QObject {
    Q_OBJECT

public:
    ListSelection(const AppContext& context, const SidebarState& sidebar, QObject* parent = nullptr);

    // Initially the unified inbox.
    const std::optional<MailboxSelection>& selection() const noexcept { return selection_; }
    void setSelection(std::optional<MailboxSelection> selection);
    // The mailbox id of a mailbox or favourite selection; nothing for every other selection.
    std::optional<std::int64_t> selectedMailboxId() const;

    const std::set<std::int64_t>& selectedMessageIds() const noexcept { return selectedMessageIds_; }
    void setSelectedMessageIds(std::set<std::int64_t> ids);
    // Selects just that message, or nothing.
    void setSelectedMessageId(std::optional<std::int64_t> id);

    const QString& searchText() const noexcept { return searchText_; }
    void setSearchText(QString text);
    // A request that the search field take the focus; the window sets it back once it has.
    bool focusSearch() const noexcept { return focusSearch_; }
    void setFocusSearch(bool focus);
    bool contactShowsAttachments() const noexcept { return contactShowsAttachments_; }
    void setContactShowsAttachments(bool shows);

    // The rows the message list delivered last, in list order. Only the list writes them; rows
    // that change (a flag, the read state) signal visibleRowsChanged, a new order or set of ids
    // also visibleMessageIdsChanged.
    const std::vector<MessageSummary>& visibleRows() const noexcept { return visibleRows_; }
    void setVisibleRows(std::vector<MessageSummary> rows);
    const std::vector<std::int64_t>& visibleMessageIds() const noexcept { return visibleMessageIds_; }
    // The shown rows of the ids, in the order given; an id the list does not show is left out.
    std::vector<MessageSummary> rows(const std::vector<std::int64_t>& ids) const;

    // The selected ids in list order; those not in the list last, smallest first.
    std::vector<std::int64_t> selectedInOrder() const;
    // The shown rows of selectedInOrder().
    std::vector<MessageSummary> selectedRows() const;

    // The message to select once the ids leave the list, by "afterMoveSelection"; changes nothing.
    std::optional<std::int64_t> selectionAfterRemoving(const std::set<std::int64_t>& removed) const;

    // The list as it is now and the "afterMoveSelection" setting: it picks the message to select
    // for ids that only a task elsewhere will find, before their leaving changes the list. A copy,
    // usable on any thread.
    struct Removal {
        std::vector<std::int64_t> visible;
        QString mode;

        std::optional<std::int64_t> selectionAfter(const std::set<std::int64_t>& removed) const;
    };
    Removal removal() const;
    // Selects the message `step` rows from the lowest selected one, clamped to the list; with no
    // visible selection the first row (step 1 or more) or the last.
    void selectAdjacent(int step);
    // The account of the mailbox in view, or else of the one selected message.
    std::optional<std::int64_t> viewedAccountId() const;
    // The mailbox of the role in the viewed (or else the first) account; the inbox with no viewed
    // account is the unified inbox.
    void goTo(MailboxRole role);

signals:
    void selectionChanged();
    void selectedMessageIdsChanged();
    void searchTextChanged();
    void focusSearchChanged();
    void contactShowsAttachmentsChanged();
    void visibleMessageIdsChanged();
    void visibleRowsChanged();

private:
    // After each sidebar value: a screener selection without a screener, or a selected mailbox or
    // favourite that is gone (deleted, or its account removed), gives way to the unified inbox.
    void followSidebar();

    const AppContext& context_;
    const SidebarState& sidebar_;
    std::optional<MailboxSelection> selection_ = MailboxSelection::unifiedInbox();
    std::set<std::int64_t> selectedMessageIds_;
    QString searchText_;
    bool focusSearch_ = false;
    bool contactShowsAttachments_ = false;
    std::vector<MessageSummary> visibleRows_;
    std::vector<std::int64_t> visibleMessageIds_;
    // The first row of each visible id.
    std::map<std::int64_t, std::size_t> positions_;
};

}  // namespace corvane
