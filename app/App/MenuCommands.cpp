/*
 * Answers whether a menu entry may run, from the current selection, the accounts in the sidebar,
 * the print state and what the commands allow. isEnabled() sorts the entries into groups that
 * share one condition and leans on the small predicates above it. No answer is stored, so the menu
 * has to ask again after a change.
 */
#include "App/MenuCommands.h"

#include "App/Commands.h"
#include "App/ListSelection.h"
#include "App/Print/PrintPreparation.h"
#include "App/SidebarState.h"

namespace corvane {

// Only references are kept, so all four objects must outlive this one.
MenuCommands::MenuCommands(
    const Commands& commands, const ListSelection& list, const SidebarState& sidebar, const PrintPreparation& printing)
    : commands_(commands)
    , list_(list)
    , sidebar_(sidebar)
    , printing_(printing)
{
}

bool MenuCommands::oneSelected() const
{
    return list_.selectedMessageIds().size() == 1;
}

bool MenuCommands::librarySelected() const
{
    return list_.selection() == MailboxSelection::attachments();
}

bool MenuCommands::canAct(bool composeFocused) const
{
    // Archive stands in for the whole group: if it can be performed, the other message actions are
    // offered too.
    return !composeFocused && commands_.canPerform(ShortcutAction::archive) && !librarySelected();
}

bool MenuCommands::isEnabled(Entry entry, bool composeFocused) const
{
    switch (entry) {
    case Entry::newMessage:
    case Entry::quickReply:
        // A new message or quick reply needs an account, not a selection.
        return !sidebar_.accountTrees().empty();
    case Entry::saveAttachments:
        return !list_.selectedMessageIds().empty() && !librarySelected();
    case Entry::print:
    case Entry::exportPDF:
        // Takes exactly one message, and waits while another print is being prepared.
        return oneSelected() && !librarySelected() && !printing_.isPreparingPrint();
    case Entry::reply:
    case Entry::replyAll:
    case Entry::forward:
    case Entry::showContact:
        return oneSelected();
    case Entry::archive:
    case Entry::deleteMessages:
    case Entry::toggleRead:
    case Entry::toggleFlag:
    case Entry::moveTo:
    case Entry::snooze:
        return canAct(composeFocused);
    case Entry::search:
        return !composeFocused;
    case Entry::newFolder:
        return commands_.canPerform(ShortcutAction::newFolder);
    case Entry::palette:
    case Entry::unifiedInbox:
    case Entry::favorite:
    case Entry::drafts:
    case Entry::checkForUpdates:
    case Entry::quit:
    case Entry::preferences:
    case Entry::about:
        return true;
    }
    // Reached only by a value outside the enumerators, as each of them returns above.
    return false;
}

std::vector<Mailbox> MenuCommands::favorites() const
{
    std::vector<Mailbox> favorites = sidebar_.favorites();
    // Only ever shortens: of eleven favourites the first eight stay, while resizing a list of
    // three would add blank mailboxes.
    if (favorites.size() > favoriteEntries) {
        favorites.resize(favoriteEntries);
    }
    return favorites;
}

}  // namespace corvane
