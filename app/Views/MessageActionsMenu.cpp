#include "Views/MessageActionsMenu.h"

#include "App/AppModel.h"
#include "App/MailboxName.h"
#include "Views/MessageActionState.h"

#include <QAction>
#include <QMenu>

namespace corvane {

void addMessageActions(QMenu& menu, AppModel& model, const std::vector<std::int64_t>& ids)
{
    const MessageActionState state = MessageActionState::of(model, ids);
    AppModel* target = &model;
    const auto add = [&](const QString& text, const char* name, auto run) {
        QAction* action = menu.addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        QObject::connect(action, &QAction::triggered, target, [target, ids, run] { run(*target, ids); });
    };
    add(qtTrId("actions.archive"), "archive", [](AppModel& m, const auto& list) { m.archive(list); });
    add(qtTrId("actions.delete"), "delete", [](AppModel& m, const auto& list) { m.trash(list); });
    add(state.anyUnread ? qtTrId("actions.markRead") : qtTrId("actions.markUnread"), "toggleRead",
        [](AppModel& m, const auto& list) { m.setSeen(list, std::nullopt); });
    add(state.anyUnflagged ? qtTrId("actions.flag") : qtTrId("actions.unflag"), "toggleFlag",
        [](AppModel& m, const auto& list) { m.setFlagged(list, std::nullopt); });

    const std::optional<std::int64_t> account = state.singleAccount();
    if (!account) {
        return;
    }
    QMenu* moveMenu = menu.addMenu(qtTrId("actions.moveTo"));
    moveMenu->setObjectName(QStringLiteral("moveTo"));
    for (const Mailbox& mailbox : model.moveTargets(*account)) {
        if (!mailbox.id) {
            continue;
        }
        QAction* item = moveMenu->addAction(MailboxName::pathTitle(mailbox));
        item->setData(QVariant::fromValue<qlonglong>(*mailbox.id));
        QObject::connect(item, &QAction::triggered, target, [target, ids, id = *mailbox.id] { target->move(ids, id); });
    }
}

}  // namespace corvane
