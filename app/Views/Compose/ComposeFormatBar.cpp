/*
 * Offers text formatting for the editor, a link popup and the switch between rich and plain text.
 * Each formatting command follows one path: take a copy of the editor's cursor, let the session
 * change the text through it, and set it back on the editor. Links take the same path, but only
 * once the popup is confirmed. The bar keeps no formatting state of its own.
 */
#include "Views/Compose/ComposeFormatBar.h"

#include "App/Compose/ComposeSession.h"
#include "Views/Compose/ComposeEditor.h"
#include "Views/Icons.h"
#include "Views/PlainLabel.h"
#include "Views/PlainToolTip.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

ComposeFormatBar::ComposeFormatBar(ComposeSession& session, ComposeEditor& editor, QWidget* parent)
    : QWidget(parent)
    , session_(session)
    , editor_(editor)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 12, 4);
    row->setSpacing(4);
    using Trait = ComposeSession::Trait;
    using Line = ComposeSession::Line;
    // Ctrl+B, Ctrl+I and Ctrl+U, as in every editor on the desktop.
    row->addWidget(button("bold", qtTrId("compose.format.bold"),
        [this](QTextCursor& c) { session_.toggleTrait(c, Trait::bold); }, QKeySequence::Bold));
    row->addWidget(button("italic", qtTrId("compose.format.italic"),
        [this](QTextCursor& c) { session_.toggleTrait(c, Trait::italic); }, QKeySequence::Italic));
    row->addWidget(button("underline", qtTrId("compose.format.underline"),
        [this](QTextCursor& c) { session_.toggleLine(c, Line::underline); }, QKeySequence::Underline));
    row->addWidget(button("strikethrough", qtTrId("compose.format.strikethrough"),
        [this](QTextCursor& c) { session_.toggleLine(c, Line::strikethrough); }));
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(16);
    row->addWidget(divider);
    row->addWidget(button("list.bullet", qtTrId("compose.format.list"), [this](QTextCursor& c) { session_.toggleList(c); }));
    // Created with no command because a click opens the popup instead of changing the text at
    // once; button() then returns before connecting anything.
    linkButton_ = button("link", qtTrId("compose.format.link"), {});
    connect(linkButton_, &QToolButton::clicked, this, &ComposeFormatBar::openLink);
    row->addWidget(linkButton_);
    row->addStretch();

    auto* mode = new QComboBox;
    mode->setAccessibleName(qtTrId("compose.mode"));
    mode->addItem(qtTrId("compose.mode.rich"), false);
    mode->addItem(qtTrId("compose.mode.plain"), true);
    // The index matches the order of the items above: 0 is rich, 1 is plain. Their data holds the
    // value passed to setPlain().
    mode->setCurrentIndex(session_.isPlain() ? 1 : 0);
    mode->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated comes only from the user's choice, so setting the index from code does not call
    // setPlain().
    connect(mode, &QComboBox::activated, this, [this, mode](int index) {
        session_.setPlain(mode->itemData(index).toBool());
    });
    row->addWidget(mode);

    // As a popup it is a window of its own that closes on a click outside, while the bar still
    // owns it.
    linkPopup_ = new QFrame(this, Qt::Popup);
    auto* popup = new QVBoxLayout(linkPopup_);
    popup->setContentsMargins(12, 12, 12, 12);
    popup->setSpacing(8);
    auto* title = new PlainLabel(qtTrId("compose.link.title"));
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    linkField_ = new QLineEdit;
    linkField_->setPlaceholderText(qtTrId("compose.link.placeholder"));
    linkField_->setAccessibleName(qtTrId("compose.link.placeholder"));
    linkField_->setFixedWidth(280);
    auto* buttons = new QHBoxLayout;
    auto* remove = new QPushButton(qtTrId("compose.link.remove"));
    auto* apply = new QPushButton(qtTrId("compose.link.apply"));
    apply->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(remove);
    buttons->addWidget(apply);
    popup->addWidget(title);
    popup->addWidget(linkField_);
    popup->addLayout(buttons);
    // The default button answers Return only inside a dialog, and this is a plain frame, so the
    // field's Return is connected separately.
    connect(linkField_, &QLineEdit::returnPressed, this, [this] { applyLink(linkField_->text()); });
    connect(apply, &QPushButton::clicked, this, [this] { applyLink(linkField_->text()); });
    connect(remove, &QPushButton::clicked, this, [this] { applyLink(QString()); });
}

// Makes one button and, if a key is given, a shortcut running the same code. An empty command
// returns early, so a key passed along with it would be ignored. The button has no parent until
// the caller adds it to a layout.
QToolButton* ComposeFormatBar::button(const QString& symbol, const QString& text,
    std::function<void(QTextCursor&)> command, std::optional<QKeySequence::StandardKey> key)
{
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setIcon(Icons::icon(symbol));
    button->setFixedSize(28, 24);
    button->setToolTip(plainToolTip(text));
    button->setAccessibleName(text);
    // Clicking must not take the focus from the editor, so typing can go on straight after a
    // format is switched.
    button->setFocusPolicy(Qt::NoFocus);
    if (!command) {
        return button;
    }
    const auto run = [this, command] {
        // The cursor is fetched at each run, so the command applies to the selection of that
        // moment. It is a copy and must be set back below for changes to the cursor itself to
        // reach the editor.
        QTextCursor cursor = editor_.textCursor();
        command(cursor);
        editor_.setTextCursor(cursor);
    };
    connect(button, &QToolButton::clicked, this, run);
    if (key) {
        // On the editor, where the typing is; with plain text the bar is hidden and the keys do nothing.
        auto* shortcut = new QShortcut(*key, &editor_, nullptr, nullptr, Qt::WidgetShortcut);
        // The shortcut belongs to the editor, but the connection has the bar as its context and
        // ends with it, so the handler cannot run on a destroyed bar.
        connect(shortcut, &QShortcut::activated, this, [this, run] {
            if (isVisible()) {
                run();
            }
        });
        // Replaces the plain tooltip with one naming the key as this desktop writes it, for
        // example "Bold (Ctrl+B)".
        button->setToolTip(
            plainToolTip(QStringLiteral("%1 (%2)").arg(text, shortcut->key().toString(QKeySequence::NativeText))));
    }
    return button;
}

void ComposeFormatBar::openLink()
{
    linkField_->clear();
    linkPopup_->adjustSize();
    // A popup is placed in screen coordinates, so the button's lower left corner is converted: the
    // button is 24 high, and the point (0, 24) lies directly beneath it.
    linkPopup_->move(linkButton_->mapToGlobal(QPoint(0, linkButton_->height())));
    linkPopup_->show();
    linkField_->setFocus();
}

// Reached from Return, Apply and Remove. Remove passes an empty text, as does Apply with an empty
// field. The editor keeps its selection while the popup has the focus, so the link is set on what
// was selected before it opened.
void ComposeFormatBar::applyLink(const QString& text)
{
    QTextCursor cursor = editor_.textCursor();
    session_.setLink(cursor, text);
    editor_.setTextCursor(cursor);
    linkPopup_->hide();
}

}  // namespace corvane
