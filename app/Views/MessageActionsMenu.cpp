/*
 * Fills a menu with entries that run message actions on a fixed list of rows. The rows are first
 * summed up in a state, which picks the titles of the toggles and decides whether the move submenu
 * is added at the end.
 */
#include "Views/MessageActionsMenu.h"

#include "App/MailboxName.h"
#include "App/MessageActions.h"
#include "App/MessageList/MessageActionState.h"

#include <QAction>
#include <QMenu>

namespace corvane {

void addMessageActions(QMenu& menu, MessageActions& actions, const std::vector<MessageSummary>& rows, QMenu* snooze)
{
    const MessageActionState state = MessageActionState::of(rows);
    MessageActions* target = &actions;
    const auto add = [&](const QString& text, const char* name, auto run) {
        // The connection holds its own copy of the rows, so the caller's vector may go before an
        // entry is chosen. The actions object is held by pointer and has to outlive the menu.
        QAction* action = menu.addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        QObject::connect(action, &QAction::triggered, &menu, [target, rows, run] { run(*target, rows); });
    };
    add(qtTrId("actions.archive"), "archive", [](MessageActions& to, const auto& list) { to.archive(list); });
    add(qtTrId("actions.delete"), "delete", [](MessageActions& to, const auto& list) { to.trash(list); });
    // One unread row is enough for the mark-read title: with one read and one unread row,
    // anyUnread is true.
    add(state.anyUnread ? qtTrId("actions.markRead") : qtTrId("actions.markUnread"), "toggleRead",
        [](MessageActions& to, const auto& list) { to.setSeen(list, std::nullopt); });
    add(state.anyUnflagged ? qtTrId("actions.flag") : qtTrId("actions.unflag"), "toggleFlag",
        [](MessageActions& to, const auto& list) { to.setFlagged(list, std::nullopt); });
    if (snooze) {
        menu.addMenu(snooze);
    }

    const std::optional<std::int64_t> account = state.singleAccount();
    if (!account) {
        return;
    }
    QMenu* moveMenu = menu.addMenu(qtTrId("actions.moveTo"));
    moveMenu->setObjectName(QStringLiteral("moveTo"));
    for (const Mailbox& mailbox : actions.moveTargets(*account)) {
        // A move needs a mailbox id, so targets without one get no entry.
        if (!mailbox.id) {
            continue;
        }
        QAction* item = moveMenu->addAction(MailboxName::pathTitle(mailbox));
        item->setData(QVariant::fromValue<qlonglong>(*mailbox.id));
        QObject::connect(
            item, &QAction::triggered, &menu, [target, rows, id = *mailbox.id] { target->move(rows, id); });
    }
}

}  // namespace corvane
