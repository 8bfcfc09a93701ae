// The command set's gate and dispatcher: every path that runs a command (menus, palette, keys)
// ends here, so the same rules hold on each.
#include "App/AppModel.h"

#include "Providers/AccountSyncEngine.h"

namespace corvane {

// Answers from the state as it is now, without changing it. An action with no case falls out of
// the switch and is refused.
bool AppModel::canPerform(ShortcutAction action) const
{
    switch (action) {
    case ShortcutAction::compose:
    case ShortcutAction::goSent:
    case ShortcutAction::goDrafts:
    case ShortcutAction::goArchive:
    case ShortcutAction::goTrash:
    case ShortcutAction::quickReply:
        // These need an account to act in, so they stay off until the first account tree is
        // loaded.
        return !accountTrees_.empty();
    case ShortcutAction::reply:
    case ShortcutAction::replyAll:
    case ShortcutAction::forward:
        // Exactly one, because a reply or forward has a single parent message; with two selected
        // all three are refused.
        return selectedMessageIds_.size() == 1;
    case ShortcutAction::archive:
    case ShortcutAction::deleteMessages:
    case ShortcutAction::toggleRead:
    case ShortcutAction::markRead:
    case ShortcutAction::markUnread:
    case ShortcutAction::toggleFlag:
    case ShortcutAction::moveTo:
    case ShortcutAction::snooze:
        // The service must exist as well as a selection, since archive and trash return without
        // doing anything when mail_ is null.
        return !selectedMessageIds_.empty() && mail_;
    case ShortcutAction::next:
    case ShortcutAction::previous:
        return !visibleMessageIds_.empty();
    case ShortcutAction::search:
    case ShortcutAction::palette:
    case ShortcutAction::goInbox:
        // The inbox needs no account here because goTo falls back to the unified inbox when no
        // account is in view.
        return true;
    case ShortcutAction::newFolder: {
        const std::optional<std::int64_t> accountId = folderAccountId();
        if (!accountId || !mail_) {
            return false;
        }
        // A null engine, or one without folder management, turns the command off.
        const std::shared_ptr<AccountSyncEngine> engine = mail_->engine(*accountId);
        return engine && engine->folderManagement() != nullptr;
    }
    }
    return false;
}

// Does not ask canPerform itself, so the caller has to. The handlers still cope with an empty
// selection: archive and trash return at once and the flag setters find nothing to load.
void AppModel::perform(ShortcutAction action)
{
    // A copy in list order, taken before any handler runs, because archive and trash change the
    // selection while they work.
    const std::vector<std::int64_t> selected = selectedInOrder();
    switch (action) {
    case ShortcutAction::compose:
    case ShortcutAction::reply:
    case ShortcutAction::replyAll:
    case ShortcutAction::forward:
    case ShortcutAction::quickReply:
        // These open a compose window on a new draft; until drafts can be made here they do nothing.
        return;
    case ShortcutAction::archive:
        archive(selected);
        return;
    case ShortcutAction::deleteMessages:
        trash(selected);
        return;
    case ShortcutAction::toggleRead:
        // No value means toggle; setMessageFlag picks the direction from the messages themselves.
        setSeen(selected, std::nullopt);
        return;
    case ShortcutAction::markRead:
        setSeen(selected, true);
        return;
    case ShortcutAction::markUnread:
        setSeen(selected, false);
        return;
    case ShortcutAction::toggleFlag:
        setFlagged(selected, std::nullopt);
        return;
    case ShortcutAction::moveTo:
        // A repeated press while the move palette is open leaves it as it is.
        if (!selected.empty() && palette_ != PaletteMode::move) {
            setPalette(PaletteMode::move);
        }
        return;
    case ShortcutAction::snooze:
        if (!selected.empty()) {
            // The request carries the ids selected at this moment, so a later change of selection
            // does not alter what it names.
            setSnoozePicker(SnoozeRequest{selected});
        }
        return;
    case ShortcutAction::next:
        selectAdjacent(1);
        return;
    case ShortcutAction::previous:
        selectAdjacent(-1);
        return;
    case ShortcutAction::search:
        setFocusSearch(true);
        return;
    case ShortcutAction::palette:
        // A second press leaves the palette open.
        setPalette(PaletteMode::commands);
        return;
    case ShortcutAction::newFolder:
        if (const std::optional<std::int64_t> accountId = folderAccountId()) {
            setFolderSheet(FolderSheet{.kind = FolderSheet::Create{*accountId, std::nullopt}});
        }
        return;
    case ShortcutAction::goInbox:
        goTo(MailboxRole::inbox);
        return;
    case ShortcutAction::goSent:
        goTo(MailboxRole::sent);
        return;
    case ShortcutAction::goDrafts:
        goTo(MailboxRole::drafts);
        return;
    case ShortcutAction::goArchive:
        goTo(MailboxRole::archive);
        return;
    case ShortcutAction::goTrash:
        goTo(MailboxRole::trash);
        return;
    }
}

}  // namespace corvane
