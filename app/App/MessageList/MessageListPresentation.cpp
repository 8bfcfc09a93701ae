/*
 * Derives the list's title, its overlay and the account line's visibility from the selection, the
 * search text and the load state, keeping no state of its own. An active search, as
 * isSearchActive() judges it, takes precedence over the selection in all three. overlay() picks
 * the case and content() turns that case into a symbol and localised texts.
 */
#include "App/MessageList/MessageListPresentation.h"

#include "App/MailboxName.h"

#include <algorithm>

namespace corvane::MessageListPresentation {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

}  // namespace

bool isSearchActive(const QString& searchText)
{
    return std::any_of(searchText.begin(), searchText.end(), [](QChar c) { return !isBlank(c); });
}

QString title(const std::optional<MailboxSelection>& selection, const QString& searchText,
    const std::vector<AccountTree>& accountTrees)
{
    if (isSearchActive(searchText)) {
        return qtTrId("search.title");
    }
    if (!selection) {
        return qtTrId("sidebar.unifiedInbox");
    }
    switch (selection->kind()) {
    case MailboxSelection::Kind::contact:
        return QString::fromStdString(selection->contactAddress().value_or(std::string()));
    case MailboxSelection::Kind::mailbox:
    case MailboxSelection::Kind::favorite:
        for (const AccountTree& tree : accountTrees) {
            for (const Mailbox& mailbox : tree.mailboxes) {
                // The first test skips a mailbox without an id, which could otherwise equal a
                // selection that has none either.
                if (mailbox.id && mailbox.id == selection->mailboxId()) {
                    return MailboxName::title(mailbox);
                }
            }
        }
        // Reached when no account tree holds the selected mailbox, for example while the trees are
        // still empty.
        return qtTrId("sidebar.unifiedInbox");
    case MailboxSelection::Kind::snoozed:
        return qtTrId("sidebar.snoozed");
    case MailboxSelection::Kind::scheduled:
        return qtTrId("sidebar.scheduled");
    case MailboxSelection::Kind::screener:
        return qtTrId("sidebar.screener");
    case MailboxSelection::Kind::flagged:
        return qtTrId("sidebar.flagged");
    case MailboxSelection::Kind::allDrafts:
        return qtTrId("sidebar.allDrafts");
    case MailboxSelection::Kind::allSent:
        return qtTrId("sidebar.allSent");
    case MailboxSelection::Kind::unifiedInbox:
    case MailboxSelection::Kind::attachments:
        break;
    }
    return qtTrId("sidebar.unifiedInbox");
}

Overlay overlay(Load load, bool hasRows, const std::optional<MailboxSelection>& selection, const QString& searchText)
{
    // The load state is settled before the rows are looked at, so a failed read shows the error
    // even over rows kept from an earlier result.
    switch (load) {
    case Load::pending:
        return Overlay::none;
    case Load::failed:
        // A failed read is not an empty mailbox: saying "no messages" would be wrong.
        return Overlay::error;
    case Load::delivered:
        break;
    }
    if (hasRows) {
        return Overlay::none;
    }
    // Delivered without rows, the search text "abc" gives noResults whether or not something is
    // selected; the text "  " counts as no search and leaves the choice to the selection.
    if (isSearchActive(searchText)) {
        return Overlay::noResults;
    }
    return selection ? Overlay::empty : Overlay::noSelection;
}

OverlayContent content(Overlay overlay)
{
    switch (overlay) {
    case Overlay::none:
        break;
    case Overlay::noResults:
        return {QStringLiteral("magnifyingglass"), qtTrId("search.noResults.title"),
            qtTrId("search.noResults.description")};
    case Overlay::noSelection:
        return {QStringLiteral("sidebar.left"), qtTrId("list.noSelection.title"), {}};
    case Overlay::empty:
        return {QStringLiteral("tray"), qtTrId("list.empty.title"), qtTrId("list.empty.description")};
    case Overlay::error:
        return {
            QStringLiteral("exclamationmark.triangle"), qtTrId("list.error.title"), qtTrId("list.error.description")};
    }
    return {};
}

bool showAccount(
    const QString& accountOnRows, const std::optional<MailboxSelection>& selection, const QString& searchText)
{
    if (accountOnRows == QStringLiteral("always")) {
        return true;
    }
    // No selection is not a single mailbox, so the account line shows then too. For a selected
    // mailbox, and a setting other than "always", it shows only during a search.
    const bool singleMailbox = selection
        && (selection->kind() == MailboxSelection::Kind::mailbox
            || selection->kind() == MailboxSelection::Kind::favorite);
    return !singleMailbox || isSearchActive(searchText);
}

}  // namespace corvane::MessageListPresentation
