#include "Views/Reader/ReaderToolbar.h"

#include "App/MailboxName.h"
#include "Views/Icons.h"

#include <QMenu>
#include <QToolButton>

namespace corvane {

ReaderToolbar::ReaderToolbar(Actions actions, QWidget* parent)
    : QToolBar(parent)
    , actions_(std::move(actions))
{
    setObjectName(QStringLiteral("readerToolbar"));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

QAction* ReaderToolbar::addButton(
    const QString& text, const char* name, const char* symbol, std::function<void()> action)
{
    QAction* item = addAction(Icons::icon(QString::fromLatin1(symbol)), text);
    item->setObjectName(QStringLiteral("reader-") + QString::fromLatin1(name));
    item->setToolTip(text);
    if (action) {
        connect(item, &QAction::triggered, this, std::move(action));
    }
    return item;
}

void ReaderToolbar::show(const Content& content)
{
    // Later: the change may come from one of these actions.
    for (QAction* action : actions()) {
        removeAction(action);
        action->deleteLater();
    }
    addButton(qtTrId("reader.reply"), "reader.reply", "arrowshape.turn.up.left", actions_.reply);
    addButton(qtTrId("reader.replyAll"), "reader.replyAll", "arrowshape.turn.up.left.2", actions_.replyAll);
    addButton(qtTrId("reader.forward"), "reader.forward", "arrowshape.turn.up.right", actions_.forward);
    addSeparator();
    if (content.flagged) {
        addButton(qtTrId("reader.unflag"), "reader.unflag", "flag.slash", actions_.toggleFlag);
    } else {
        addButton(qtTrId("reader.flag"), "reader.flag", "flag", actions_.toggleFlag);
    }
    QAction* archive = addButton(qtTrId("reader.archive"), "reader.archive", "archivebox", actions_.archive);
    archive->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A));
    archive->setShortcutContext(Qt::WindowShortcut);
    addButton(qtTrId("reader.trash"), "reader.trash", "trash", actions_.trash);
    if (!content.moveTargets.empty()) {
        auto* menu = new QMenu(this);
        for (const Mailbox& mailbox : content.moveTargets) {
            QAction* entry = menu->addAction(MailboxName::title(mailbox));
            connect(entry, &QAction::triggered, this, [this, id = mailbox.id.value_or(0)] { actions_.move(id); });
        }
        QAction* move = addButton(qtTrId("reader.move"), "reader.move", "folder", nullptr);
        move->setMenu(menu);
        if (auto* button = qobject_cast<QToolButton*>(widgetForAction(move))) {
            button->setPopupMode(QToolButton::InstantPopup);
        }
    }
    if (content.hasHTML) {
        QAction* plain = addButton(qtTrId("reader.showPlain"), "reader.showPlain", "doc.plaintext", nullptr);
        plain->setCheckable(true);
        plain->setChecked(content.showPlain);
        connect(plain, &QAction::toggled, this, [this](bool on) { actions_.setShowPlain(on); });
    }
}

}  // namespace corvane
