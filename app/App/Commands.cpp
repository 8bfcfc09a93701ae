/*
 * Maps each ShortcutAction to a test of whether it can run and to the call that runs it, using the
 * selection held by the list. perform() does not ask canPerform() first: its branches check the
 * selection themselves or leave it to the object they call, and only compose() applies the test. A
 * new action therefore needs a case in both switches. The palette and the snooze picker are just
 * stored and signalled here, for other views to act on.
 */
#include "App/Commands.h"

#include "App/AppContext.h"
#include "App/FieldAssignment.h"
#include "App/FolderActions.h"
#include "App/ListSelection.h"
#include "App/MessageActions.h"
#include "App/SidebarState.h"

#include <utility>

namespace corvane {

Commands::Commands(const AppContext& context, ListSelection& list, const SidebarState& sidebar,
    MessageActions& messages, FolderActions& folders, QObject* parent)
    : QObject(parent)
    , context_(context)
    , list_(list)
    , sidebar_(sidebar)
    , messages_(messages)
    , folders_(folders)
{
}

bool Commands::canPerform(ShortcutAction action) const
{
    // There is no default label, so a compiler with switch warnings on can point out an action
    // that lacks a case.
    switch (action) {
    case ShortcutAction::compose:
    case ShortcutAction::goSent:
    case ShortcutAction::goDrafts:
    case ShortcutAction::goArchive:
    case ShortcutAction::goTrash:
    case ShortcutAction::quickReply:
        return !sidebar_.accountTrees().empty();
    case ShortcutAction::reply:
    case ShortcutAction::replyAll:
    case ShortcutAction::forward:
        // Exactly one message, since a draft has a single parent: with 0 or 2 selected the answer
        // is no.
        return list_.selectedMessageIds().size() == 1;
    case ShortcutAction::archive:
    case ShortcutAction::deleteMessages:
    case ShortcutAction::toggleRead:
    case ShortcutAction::markRead:
    case ShortcutAction::markUnread:
    case ShortcutAction::toggleFlag:
    case ShortcutAction::moveTo:
    case ShortcutAction::snooze:
        // Besides a selection these need the mail service to be present.
        return !list_.selectedMessageIds().empty() && context_.mail();
    case ShortcutAction::next:
    case ShortcutAction::previous:
        // Depends on the visible rows and not on the selection, so moving is possible with nothing
        // selected.
        return !list_.visibleMessageIds().empty();
    case ShortcutAction::search:
    case ShortcutAction::palette:
    case ShortcutAction::goInbox:
        return true;
    case ShortcutAction::newFolder: {
        const std::optional<std::int64_t> accountId = folders_.folderAccountId();
        // Two conditions: there is an account to put the folder in, and that account's folders can
        // be managed.
        return accountId && folders_.managesFolders(*accountId);
    }
    }
    return false;
}

void Commands::compose(ComposeKind kind, std::optional<std::int64_t> parentId, bool openTemplatePicker)
{
    // compose_ is empty until setCompose() has been called, and until then nothing happens. The
    // test is the one for a new message whatever the kind, so a reply also needs at least one
    // account.
    if (compose_ && canPerform(ShortcutAction::compose)) {
        compose_(kind, parentId, openTemplatePicker);
    }
}

void Commands::perform(ShortcutAction action)
{
    switch (action) {
    case ShortcutAction::compose:
        compose(ComposeKind::newMessage, std::nullopt);
        return;
    case ShortcutAction::reply:
    case ShortcutAction::replyAll:
    case ShortcutAction::forward:
        // Checked here because begin() is dereferenced below and must not be the end of an empty
        // set.
        if (list_.selectedMessageIds().size() == 1) {
            const ComposeKind kind = action == ShortcutAction::reply ? ComposeKind::reply
                : action == ShortcutAction::replyAll                 ? ComposeKind::replyAll
                                                                     : ComposeKind::forward;
            compose(kind, *list_.selectedMessageIds().begin());
        }
        return;
    case ShortcutAction::quickReply:
        // One selected message gets a reply; with 0 or 3 selected there is no single parent, so a
        // new message is opened instead. The template picker opens in both cases.
        if (list_.selectedMessageIds().size() == 1) {
            compose(ComposeKind::reply, *list_.selectedMessageIds().begin(), true);
        } else {
            compose(ComposeKind::newMessage, std::nullopt, true);
        }
        return;
    case ShortcutAction::archive:
        messages_.archive(list_.selectedRows());
        return;
    case ShortcutAction::deleteMessages:
        messages_.trash(list_.selectedRows());
        return;
    case ShortcutAction::toggleRead:
        // Nothing as the value leaves the direction of the toggle to messages_, while the two mark
        // commands below pass a fixed one.
        messages_.setSeen(list_.selectedRows(), std::nullopt);
        return;
    case ShortcutAction::markRead:
        messages_.setSeen(list_.selectedRows(), true);
        return;
    case ShortcutAction::markUnread:
        messages_.setSeen(list_.selectedRows(), false);
        return;
    case ShortcutAction::toggleFlag:
        messages_.setFlagged(list_.selectedRows(), std::nullopt);
        return;
    case ShortcutAction::moveTo:
        // Without selected messages there is nothing to move, and the palette keeps the mode it
        // has.
        if (!list_.selectedMessageIds().empty() && palette_ != PaletteMode::move) {
            setPalette(PaletteMode::move);
        }
        return;
    case ShortcutAction::snooze:
        if (!list_.selectedMessageIds().empty()) {
            // The request takes the selection as it stands now, in list order.
            setSnoozePicker(SnoozeRequest{list_.selectedInOrder()});
        }
        return;
    case ShortcutAction::next:
        list_.selectAdjacent(1);
        return;
    case ShortcutAction::previous:
        list_.selectAdjacent(-1);
        return;
    case ShortcutAction::search:
        list_.setFocusSearch(true);
        return;
    case ShortcutAction::palette:
        // A second press leaves the palette open.
        setPalette(PaletteMode::commands);
        return;
    case ShortcutAction::newFolder:
        // Without an account for the folder no sheet is opened.
        if (const std::optional<std::int64_t> accountId = folders_.folderAccountId()) {
            folders_.setFolderSheet(FolderSheet{.kind = FolderSheet::Create{*accountId, std::nullopt}});
        }
        return;
    case ShortcutAction::goInbox:
        list_.goTo(MailboxRole::inbox);
        return;
    case ShortcutAction::goSent:
        list_.goTo(MailboxRole::sent);
        return;
    case ShortcutAction::goDrafts:
        list_.goTo(MailboxRole::drafts);
        return;
    case ShortcutAction::goArchive:
        list_.goTo(MailboxRole::archive);
        return;
    case ShortcutAction::goTrash:
        list_.goTo(MailboxRole::trash);
        return;
    }
}

void Commands::setPalette(std::optional<PaletteMode> mode)
{
    // The result of assign() decides whether to signal, so setting the mode it already has stays
    // silent.
    if (assign(palette_, mode)) {
        emit paletteChanged();
    }
}

void Commands::setSnoozePicker(std::optional<SnoozeRequest> request)
{
    // The request is moved from here, so it must not be read afterwards.
    if (assign(snoozePicker_, std::move(request))) {
        emit snoozePickerChanged();
    }
}

}  // namespace corvane
