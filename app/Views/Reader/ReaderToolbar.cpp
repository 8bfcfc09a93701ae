#include "Views/Reader/ReaderToolbar.h"

#include "App/MailboxName.h"
#include "Views/Icons.h"

#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QToolButton>

namespace corvane {

ReaderToolbar::ReaderToolbar(Actions actions, QWidget* parent)
    : QToolBar(parent)
    , actions_(std::move(actions))
{
    setObjectName(QStringLiteral("readerToolbar"));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

QAction* ReaderToolbar::addButton(const char* key, const char* symbol, std::function<void()> action)
{
    QAction* item = addAction(Icons::icon(QString::fromLatin1(symbol)), qtTrId(key));
    item->setObjectName(QStringLiteral("reader-") + QString::fromLatin1(key));
    item->setToolTip(qtTrId(key));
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
    // Writing messages comes later; until then these stay off.
    for (const auto& [key, symbol] : {std::pair{"reader.reply", "arrowshape.turn.up.left"},
             std::pair{"reader.replyAll", "arrowshape.turn.up.left.2"},
             std::pair{"reader.forward", "arrowshape.turn.up.right"}}) {
        addButton(key, symbol, nullptr)->setEnabled(false);
    }
    addSeparator();
    if (content.flagged) {
        addButton("reader.unflag", "flag.slash", actions_.toggleFlag);
    } else {
        addButton("reader.flag", "flag", actions_.toggleFlag);
    }
    QAction* archive = addButton("reader.archive", "archivebox", actions_.archive);
    archive->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A));
    archive->setShortcutContext(Qt::WindowShortcut);
    addButton("reader.trash", "trash", actions_.trash);
    if (!content.moveTargets.empty()) {
        auto* menu = new QMenu(this);
        for (const Mailbox& mailbox : content.moveTargets) {
            QAction* entry = menu->addAction(MailboxName::title(mailbox));
            connect(entry, &QAction::triggered, this, [this, id = mailbox.id.value_or(0)] { actions_.move(id); });
        }
        QAction* move = addButton("reader.move", "folder", nullptr);
        move->setMenu(menu);
        if (auto* button = qobject_cast<QToolButton*>(widgetForAction(move))) {
            button->setPopupMode(QToolButton::InstantPopup);
        }
    }
    addPrintMenu(content);
    if (content.hasHTML) {
        QAction* plain = addButton("reader.showPlain", "doc.plaintext", nullptr);
        plain->setCheckable(true);
        plain->setChecked(content.showPlain);
        connect(plain, &QAction::toggled, this, [this](bool on) { actions_.setShowPlain(on); });
    }
}

void ReaderToolbar::addPrintMenu(const Content& content)
{
    if (!actions_.print || !actions_.exportPDF) {
        return;
    }
    if (content.preparingPrint) {
        auto* indicator = new QProgressBar(this);
        indicator->setObjectName(QStringLiteral("readerPrintPreparing"));
        indicator->setRange(0, 0);
        indicator->setMaximumWidth(48);
        indicator->setToolTip(qtTrId("print.preparing"));
        addWidget(indicator);
        return;
    }
    auto* menu = new QMenu(this);
    const auto entry = [&](const QString& title, std::function<void(PrintScope)>& action, PrintScope scope) {
        QAction* item = menu->addAction(title);
        connect(item, &QAction::triggered, this, [&action, scope] { action(scope); });
    };
    entry(qtTrId("print.message"), actions_.print, PrintScope::message);
    entry(qtTrId("print.exportPDF"), actions_.exportPDF, PrintScope::message);
    if (content.threadCount >= 2) {
        menu->addSeparator();
        const QString count = QLocale().toString(content.threadCount);
        entry(qtTrId("print.thread ").arg(count), actions_.print, PrintScope::thread);
        entry(qtTrId("print.exportThreadPDF ").arg(count), actions_.exportPDF, PrintScope::thread);
    }
    QAction* print = addButton("print.menu", "printer", nullptr);
    print->setMenu(menu);
    if (auto* button = qobject_cast<QToolButton*>(widgetForAction(print))) {
        button->setPopupMode(QToolButton::InstantPopup);
    }
}

}  // namespace corvane
