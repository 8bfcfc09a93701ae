/*
 * Fills the reader's toolbar from a Content value and passes each click to a callback in actions_.
 * The bar is empty until show() runs, and every later call to show() throws the old items away and
 * builds the row again, so no item has to be kept in step with the message. addButton() makes the
 * plain buttons, while moving and printing open menus.
 */
#include "Views/Reader/ReaderToolbar.h"

#include "App/LocaleNumber.h"
#include "App/MailboxName.h"
#include "Views/CommandKeys.h"
#include "Views/Icons.h"
#include "Views/PlainToolTip.h"

#include <QLabel>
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

// Also used for buttons that only carry a menu or a check mark: these pass nullptr, which leaves
// the action's trigger unconnected so the caller can attach its own behaviour.
QAction* ReaderToolbar::addButton(
    const QString& text, const char* name, const char* symbol, std::function<void()> action)
{
    QAction* item = addAction(Icons::icon(QString::fromLatin1(symbol)), text);
    item->setObjectName(QStringLiteral("reader-") + QString::fromLatin1(name));
    item->setToolTip(plainToolTip(text));
    if (action) {
        connect(item, &QAction::triggered, this, std::move(action));
    }
    return item;
}

void ReaderToolbar::show(const Content& content)
{
    // Later: the change may come from one of these actions.
    for (QAction* action : actions()) {
        // The action leaves the bar at once but is destroyed only when control is back in the
        // event loop. actions() returns a copy of the list, so removing items during the loop does
        // not disturb it.
        removeAction(action);
        action->deleteLater();
    }
    addButton(qtTrId("reader.reply"), "reader.reply", "arrowshape.turn.up.left", actions_.reply);
    addButton(qtTrId("reader.replyAll"), "reader.replyAll", "arrowshape.turn.up.left.2", actions_.replyAll);
    addButton(qtTrId("reader.forward"), "reader.forward", "arrowshape.turn.up.right", actions_.forward);
    addSeparator();
    // Both forms call the same toggle; only the text, name and icon tell the user which way it
    // will go.
    if (content.flagged) {
        addButton(qtTrId("reader.unflag"), "reader.unflag", "flag.slash", actions_.toggleFlag);
    } else {
        addButton(qtTrId("reader.flag"), "reader.flag", "flag", actions_.toggleFlag);
    }
    QAction* archive = addButton(qtTrId("reader.archive"), "reader.archive", "archivebox", actions_.archive);
    // The key is the menu bar's archive entry's, which acts on the same message: a second binding
    // of it in the window would leave Qt with an ambiguous key that neither runs.
    const QKeySequence archiveKey = commandKey(ShortcutAction::archive);
    // The key is only written into the tooltip here, not set on the action.
    archive->setToolTip(
        plainToolTip(QStringLiteral("%1 (%2)").arg(archive->text(), archiveKey.toString(QKeySequence::NativeText))));
    addButton(qtTrId("reader.trash"), "reader.trash", "trash", actions_.trash);
    // With no mailbox to move to, the button is left out altogether rather than shown with an
    // empty menu.
    if (!content.moveTargets.empty()) {
        auto* menu = new QMenu(this);
        for (const Mailbox& mailbox : content.moveTargets) {
            QAction* entry = menu->addAction(MailboxName::title(mailbox));
            // The id is copied into the connection, since `content` is only borrowed for this
            // call. `actions_.move` is called unchecked and must be set whenever targets are
            // given.
            connect(entry, &QAction::triggered, this, [this, id = mailbox.id.value_or(0)] { actions_.move(id); });
        }
        QAction* move = addButton(qtTrId("reader.move"), "reader.move", "folder", nullptr);
        move->setMenu(menu);
        // The bar creates the tool button when the action is added, so it can be looked up only
        // after addButton(). Instant popup makes a press on any part of it open the menu.
        if (auto* button = qobject_cast<QToolButton*>(widgetForAction(move))) {
            button->setPopupMode(QToolButton::InstantPopup);
        }
    }
    addPrintMenu(content);
    if (content.hasHTML) {
        QAction* plain = addButton(qtTrId("reader.showPlain"), "reader.showPlain", "doc.plaintext", nullptr);
        plain->setCheckable(true);
        // Set before the signal is connected; the other way round, rebuilding the bar with plain
        // text on would call setShowPlain() as if the user had clicked.
        plain->setChecked(content.showPlain);
        connect(plain, &QAction::toggled, this, [this](bool on) { actions_.setShowPlain(on); });
    }
}

void ReaderToolbar::addPrintMenu(const Content& content)
{
    // The busy mark takes the place of the print button, so the next show() with this flag cleared
    // brings the menu back.
    if (content.isPreparingPrint) {
        // No second print can start from here until the first has been prepared.
        auto* busy = new QProgressBar(this);
        busy->setObjectName(QStringLiteral("reader-print.preparing"));
        // An equal minimum and maximum makes Qt draw a moving busy bar instead of a percentage.
        busy->setRange(0, 0);
        busy->setMaximumWidth(48);
        busy->setTextVisible(false);
        busy->setToolTip(qtTrId("print.preparing"));
        busy->setAccessibleName(qtTrId("print.preparing"));
        addWidget(busy);
        return;
    }
    auto* menu = new QMenu(this);
    // Printing and exporting each have one callback for both scopes, so the entry stores the scope
    // beside a copy of the callback. An entry whose callback is empty stays in the menu and does
    // nothing.
    const auto entry = [this, menu](const QString& text, const char* name, const std::function<void(PrintScope)>& action,
                           PrintScope scope) {
        QAction* item = menu->addAction(text);
        item->setObjectName(QString::fromLatin1(name));
        connect(item, &QAction::triggered, this, [action, scope] {
            if (action) {
                action(scope);
            }
        });
    };
    entry(qtTrId("print.message"), "print.message", actions_.printMessage, PrintScope::message);
    entry(qtTrId("print.exportPDF"), "print.exportPDF", actions_.exportPDF, PrintScope::message);
    // A thread of one is the message itself: a count of 1 gives two entries, a count of 2 gives
    // four.
    if (content.threadCount >= 2) {
        menu->addSeparator();
        const QString count = localeNumber(content.threadCount);
        entry(qtTrId("print.thread ", pluralCount(content.threadCount)).arg(count), "print.thread", actions_.printMessage, PrintScope::thread);
        entry(qtTrId("print.exportThreadPDF ", pluralCount(content.threadCount)).arg(count), "print.exportThreadPDF", actions_.exportPDF,
            PrintScope::thread);
    }
    QAction* print = addButton(qtTrId("print.menu"), "print.menu", "printer", nullptr);
    print->setMenu(menu);
    if (auto* button = qobject_cast<QToolButton*>(widgetForAction(print))) {
        button->setPopupMode(QToolButton::InstantPopup);
    }
}

}  // namespace corvane
