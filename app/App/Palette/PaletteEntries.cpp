/*
 * Builds the palette's rows from the live command table, the sidebar's account trees and the list
 * selection. In commands mode shown() joins commands, program items and go-to entries, narrows
 * them with filter() and then appends searchItem(); in move mode it filters moveItems() alone. The
 * rows hold closures with pointers to the command, list and message objects rather than to this
 * object, so those objects must outlive any row that can still be run.
 */
#include "App/Palette/PaletteEntries.h"

#include "App/AppContext.h"
#include "App/Commands.h"
#include "App/ListSelection.h"
#include "App/MailboxName.h"
#include "App/MessageActions.h"
#include "App/ShortcutInfo.h"
#include "App/Sidebar/SidebarRows.h"
#include "App/SidebarState.h"
#include "Platform/PaletteMatch.h"
#include "Platform/Unicode.h"
#include "Providers/Gmail/GmailMapping.h"

#include <algorithm>
#include <set>

namespace corvane {

PaletteEntries::PaletteEntries(const AppContext& context, Commands& commands, ListSelection& list,
    const SidebarState& sidebar, MessageActions& messages)
    : context_(context)
    , commands_(commands)
    , list_(list)
    , sidebar_(sidebar)
    , messages_(messages)
{
}

std::vector<PaletteItem> PaletteEntries::shown(
    PaletteMode mode, const QString& query, const std::vector<PaletteItem>& programItems) const
{
    // Built before filtering so that one query ranks commands, program items and go-to entries
    // against each other. Move mode leaves programItems out.
    std::vector<PaletteItem> base;
    if (mode == PaletteMode::move) {
        base = moveItems();
    } else {
        base = commandItems();
        base.insert(base.end(), programItems.begin(), programItems.end());
        std::vector<PaletteItem> go = goItems();
        base.insert(base.end(), std::make_move_iterator(go.begin()), std::make_move_iterator(go.end()));
    }
    std::vector<PaletteItem> result = filter(std::move(base), query);
    if (std::optional<PaletteItem> search = searchItem(mode, query)) {
        result.push_back(std::move(*search));
    }
    return result;
}

std::vector<PaletteItem> PaletteEntries::commandItems() const
{
    // The user's shortcut style is read on each call, so key texts follow a changed setting the
    // next time the list is built.
    const bool gmailStyle
        = ShortcutInfo::singleKeyStyle(context_.userDefault(QString::fromLatin1(ShortcutInfo::styleKey)));
    std::vector<PaletteItem> items;
    for (const ShortcutInfo& info : ShortcutInfo::all()) {
        // Copied out of the table entry because the closure below captures it by value and runs
        // long after the loop.
        const ShortcutAction action = info.action;
        if (action == ShortcutAction::palette || !commands_.canPerform(action)) {
            continue;
        }
        // A command without a key in the current style gives no value here and is still listed,
        // just without key text.
        const std::optional<std::string> keys = info.keys(gmailStyle);
        items.push_back(PaletteItem{
            .id = QStringLiteral("action-") + QString::fromUtf8(toString(action)),
            .title = info.localizedTitle(),
            .keys = keys ? std::optional(QString::fromStdString(*keys)) : std::nullopt,
            .systemImage = QString::fromLatin1(info.systemImage),
            .run = [commands = &commands_, action] { commands->perform(action); },
        });
    }
    return items;
}

std::vector<PaletteItem> PaletteEntries::goItems() const
{
    // The prefix is part of the title, so it takes part in matching; the account is only a
    // subtitle, so same-named mailboxes of two accounts both match and are told apart by it.
    const QString prefix = qtTrId("palette.goTo") + QLatin1Char(' ');
    ListSelection* list = &list_;
    std::vector<PaletteItem> items{PaletteItem{
        .id = QStringLiteral("go-unified"),
        .title = prefix + qtTrId("sidebar.unifiedInbox"),
        .systemImage = QStringLiteral("tray.2"),
        .run = [list] { list->setSelection(MailboxSelection::unifiedInbox()); },
    }};
    for (const AccountTree& tree : sidebar_.accountTrees()) {
        const QString account = SidebarRows::accountName(tree.account);
        for (const Mailbox& mailbox : tree.mailboxes) {
            // Gmail's all-mail label is reached as the archive or not at all.
            if (!mailbox.id
                || (mailbox.remoteId == GmailMapping::allMailRemoteId && mailbox.role != MailboxRole::archive)) {
                continue;
            }
            items.push_back(PaletteItem{
                .id = QStringLiteral("go-%1").arg(*mailbox.id),
                .title = prefix + MailboxName::pathTitle(mailbox),
                .subtitle = account,
                .systemImage = MailboxName::symbol(mailbox.role),
                .run = [list, id = *mailbox.id] { list->setSelection(MailboxSelection::mailbox(id)); },
            });
        }
    }
    return items;
}

std::vector<PaletteItem> PaletteEntries::moveItems() const
{
    // The set collapses duplicates: rows of accounts 3, 3 and 5 give two members and no targets,
    // while 3 and 3 give one. An empty selection gives size 0 and also ends here, so begin() below
    // has an element to read.
    std::set<std::int64_t> accounts;
    for (const MessageSummary& row : list_.selectedRows()) {
        accounts.insert(row.accountId);
    }
    if (accounts.size() != 1) {
        return {};
    }
    const std::int64_t accountId = *accounts.begin();
    // The account may be missing from the sidebar; the targets are then still listed, without a
    // subtitle.
    const std::optional<Account> account = sidebar_.account(accountId);
    const std::optional<QString> subtitle = account ? std::optional(SidebarRows::accountName(*account)) : std::nullopt;
    std::vector<PaletteItem> items;
    for (const Mailbox& mailbox : messages_.moveTargets(accountId)) {
        if (!mailbox.id) {
            continue;
        }
        items.push_back(PaletteItem{
            .id = QStringLiteral("move-%1").arg(*mailbox.id),
            .title = MailboxName::pathTitle(mailbox),
            .subtitle = subtitle,
            .systemImage = MailboxName::symbol(mailbox.role),
            // The selection as it is when the entry is chosen.
            .run
            = [messages = &messages_, list = &list_, id = *mailbox.id] { messages->move(list->selectedRows(), id); },
        });
    }
    return items;
}

std::optional<PaletteItem> PaletteEntries::searchItem(PaletteMode mode, const QString& query) const
{
    // One trimmed text serves the test, the title and the search itself: two spaces, "invoice" and
    // a tab search for "invoice". A query of spaces alone gives no entry.
    const QString text = QString::fromStdString(Unicode::trimmedSpacesAndTabs(query.toStdString()));
    if (mode != PaletteMode::commands || text.isEmpty()) {
        return std::nullopt;
    }
    return PaletteItem{
        .id = QStringLiteral("search"),
        .title = qtTrId("palette.searchFor ").arg(text),
        .systemImage = QStringLiteral("magnifyingglass"),
        .run = [list = &list_, text] { list->setSearchText(text); },
    };
}

// Static because it depends on its arguments alone; shown() moves its list in, as the items are
// not needed unfiltered afterwards.
std::vector<PaletteItem> PaletteEntries::filter(std::vector<PaletteItem> items, const QString& query)
{
    return PaletteMatch::filter(
        std::move(items), query.toStdString(), [](const PaletteItem& item) { return item.title.toStdString(); });
}

}  // namespace corvane
