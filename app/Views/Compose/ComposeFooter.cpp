/*
 * Lays out the status text and the command buttons, and reflects the session in them. The buttons
 * call the functions the window supplied, so the footer carries out no command itself. refresh()
 * reads the error, save state, sending state and undo time from the session, and has to be called
 * again after any of them changes.
 */
#include "Views/Compose/ComposeFooter.h"

#include "App/Compose/ComposeSession.h"
#include "Views/DesignTokens.h"
#include "Views/Icons.h"
#include "Views/PlainLabel.h"
#include "Views/PlainToolTip.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QLabel>
#include <QPushButton>

namespace corvane {

namespace {

// The action is copied into the click handler, so the caller's Actions need not outlive the
// constructor. An empty function leaves a button that does nothing when clicked.
QPushButton* commandButton(const QString& symbol, const QString& text, const std::function<void()>& action)
{
    auto* button = new QPushButton(Icons::icon(symbol), text);
    button->setToolTip(plainToolTip(text));
    QObject::connect(button, &QPushButton::clicked, button, [action] {
        if (action) {
            action();
        }
    });
    return button;
}

QString colour(const ColorToken& token)
{
    return QStringLiteral("color: %1;").arg(DesignTokens::color(token).name());
}

}  // namespace

ComposeFooter::ComposeFooter(ComposeSession& session, Actions actions, QWidget* parent)
    : QWidget(parent)
    , session_(session)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    status_ = new PlainLabel;
    status_->setWordWrap(true);
    // The stretch gives the status text all spare width, which pushes the buttons to the right
    // edge.
    row->addWidget(status_, 1);
    templates_ = commandButton("text.badge.plus", qtTrId("templates.insert"), actions.templates);
    templates_->setObjectName(QStringLiteral("insertTemplate"));
    templates_->setToolTip(qtTrId("templates.insert.help"));
    row->addWidget(templates_);
    row->addWidget(commandButton("trash", qtTrId("compose.discard"), actions.discard));
    auto* attach = commandButton("paperclip", qtTrId("compose.attach"), actions.attach);
    attach->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_A));
    row->addWidget(attach);
    send_ = commandButton("paperplane.fill", qtTrId("compose.send"), actions.send);
    send_->setDefault(true);
    send_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    row->addWidget(send_);
    // Needs both the status label and the send button, so it runs after they are created.
    refresh();
}

void ComposeFooter::addBeforeSend(QWidget* control)
{
    auto* row = static_cast<QHBoxLayout*>(layout());
    // The send button's index is looked up on each call. At first it is 4, so the first control
    // goes in at 4 and moves the button to 5; the second goes in at 5, after the first.
    row->insertWidget(row->indexOf(send_), control);
}

void ComposeFooter::refresh()
{
    const QString error = session_.errorText();
    // An error hides the save state, even when the draft has been saved. States other than saved
    // and failed leave the line blank.
    if (!error.isEmpty()) {
        status_->setText(error);
        status_->setStyleSheet(colour(CVColor::statusDanger));
    } else if (session_.saveState() == ComposeSession::SaveState::saved) {
        status_->setText(qtTrId("compose.saved"));
        status_->setStyleSheet(colour(CVColor::textTertiary));
    } else if (session_.saveState() == ComposeSession::SaveState::failed) {
        status_->setText(qtTrId("compose.saveFailed"));
        status_->setStyleSheet(colour(CVColor::statusDanger));
    } else {
        status_->clear();
    }
    // While disabled, the button does not react to its shortcut either, so Ctrl+Return cannot
    // start a second send.
    send_->setEnabled(!session_.isSending());
    send_->setToolTip(plainToolTip(qtTrId("compose.send.help ").arg(QLocale().toString(session_.undoSeconds()))));
}

}  // namespace corvane
