#include "Views/FolderMenu.h"

#include "App/AppModel.h"
#include "App/MailboxName.h"

#include <QMenu>

namespace corvane::FolderMenu {

void populate(QMenu& menu, AppModel& model, const Mailbox& mailbox)
{
    QAction* favorite = menu.addAction(mailbox.isFavorite ? qtTrId("folders.unfavorite") : qtTrId("folders.favorite"));
    QObject::connect(favorite, &QAction::triggered, &model, [&model, mailbox] { model.toggleFavorite(mailbox); });

    if (model.canCreateSubfolder(mailbox)) {
        menu.addSeparator();
        QAction* create = menu.addAction(qtTrId("folders.newSubfolder"));
        QObject::connect(create, &QAction::triggered, &model, [&model, mailbox] {
            model.setFolderSheet(FolderSheet{.kind = FolderSheet::Create{mailbox.accountId, mailbox}});
        });
    }
    if (!model.canManage(mailbox)) {
        return;
    }
    QAction* rename = menu.addAction(qtTrId("folders.rename"));
    QObject::connect(rename, &QAction::triggered, &model,
        [&model, mailbox] { model.setFolderSheet(FolderSheet{.kind = FolderSheet::Rename{mailbox}}); });

    QMenu* moveTo = menu.addMenu(qtTrId("folders.moveTo"));
    if (mailbox.parentId) {
        QAction* top = moveTo->addAction(qtTrId("folders.topLevel"));
        QObject::connect(
            top, &QAction::triggered, &model, [&model, mailbox] { model.moveFolder(mailbox, std::nullopt); });
        moveTo->addSeparator();
    }
    for (const Mailbox& parent : model.folderParents(mailbox)) {
        QAction* entry = moveTo->addAction(MailboxName::pathTitle(parent));
        QObject::connect(
            entry, &QAction::triggered, &model, [&model, mailbox, parent] { model.moveFolder(mailbox, parent); });
    }
    menu.addSeparator();
    QAction* remove = menu.addAction(mailbox.isLabel ? qtTrId("folders.deleteLabel") : qtTrId("folders.delete"));
    QObject::connect(remove, &QAction::triggered, &model, [&model, mailbox] { model.requestDeleteFolder(mailbox); });
}

}  // namespace corvane::FolderMenu
