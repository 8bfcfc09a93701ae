/*
 * Fills a menu with the folder commands that apply to one mailbox, asking FolderActions which ones
 * do. Favourite and move call their action directly, while new subfolder and rename only set a
 * folderSheet request, which FolderDialogs answers with its name sheet. populate() adds to the
 * menu and never clears it.
 */
#include "Views/FolderMenu.h"

#include "App/FolderActions.h"
#include "App/MailboxName.h"

#include <QMenu>

namespace corvane::FolderMenu {

void populate(QMenu& menu, FolderActions& folders, const Mailbox& mailbox)
{
    QAction* favorite = menu.addAction(mailbox.isFavorite ? qtTrId("folders.unfavorite") : qtTrId("folders.favorite"));
    // The mailbox is captured by value, since the action fires after populate() has returned;
    // folders is held by reference and, as the context object, ends the connection when it is
    // destroyed.
    QObject::connect(favorite, &QAction::triggered, &folders, [&folders, mailbox] { folders.toggleFavorite(mailbox); });

    if (folders.canCreateSubfolder(mailbox)) {
        menu.addSeparator();
        QAction* create = menu.addAction(qtTrId("folders.newSubfolder"));
        QObject::connect(create, &QAction::triggered, &folders, [&folders, mailbox] {
            folders.setFolderSheet(FolderSheet{.kind = FolderSheet::Create{mailbox.accountId, mailbox}});
        });
    }
    // The entries from here on change the folder itself, so a mailbox that cannot be managed ends
    // with those above.
    if (!folders.canManage(mailbox)) {
        return;
    }
    QAction* rename = menu.addAction(qtTrId("folders.rename"));
    QObject::connect(rename, &QAction::triggered, &folders,
        [&folders, mailbox] { folders.setFolderSheet(FolderSheet{.kind = FolderSheet::Rename{mailbox}}); });

    QMenu* moveTo = menu.addMenu(qtTrId("folders.moveTo"));
    // A folder without a parent is at the top already.
    if (mailbox.parentId) {
        QAction* top = moveTo->addAction(qtTrId("folders.topLevel"));
        QObject::connect(
            top, &QAction::triggered, &folders, [&folders, mailbox] { folders.moveFolder(mailbox, std::nullopt); });
        moveTo->addSeparator();
    }
    for (const Mailbox& parent : folders.folderParents(mailbox)) {
        QAction* entry = moveTo->addAction(MailboxName::pathTitle(parent));
        QObject::connect(
            entry, &QAction::triggered, &folders, [&folders, mailbox, parent] { folders.moveFolder(mailbox, parent); });
    }
    menu.addSeparator();
    QAction* remove = menu.addAction(mailbox.isLabel ? qtTrId("folders.deleteLabel") : qtTrId("folders.delete"));
    // Only requests the deletion; deleteFolder() is left to the confirmation.
    QObject::connect(
        remove, &QAction::triggered, &folders, [&folders, mailbox] { folders.requestDeleteFolder(mailbox); });
}

}  // namespace corvane::FolderMenu
