/*
 * The constructor lays the rows out once in a two-column grid, and refresh() then copies the
 * session's state into the widgets whenever it is called. User input travels the other way: the
 * sender picker, the text rows and the Cc and Bcc buttons call a session method and leave the
 * display to the next refresh(). A picker row is tied to its identity by an index into
 * session_.identities(), stored as item data. The session is held by reference and has to outlive
 * the header.
 */
#include "Views/Compose/ComposeHeader.h"

#include "App/Compose/ComposeSession.h"
#include "Views/Compose/RecipientField.h"
#include "Views/DesignTokens.h"
#include "Views/Icons.h"
#include "Views/PlainLabel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>

namespace corvane {

namespace {

// A bare declaration without a selector, so a caller can append more to it, as the account label
// does with its font size.
QString secondary()
{
    return QStringLiteral("color: %1;").arg(DesignTokens::color(CVColor::textSecondary).name());
}

QLabel* rowLabel(const QString& text)
{
    auto* label = new PlainLabel(text);
    label->setStyleSheet(secondary());
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Gives the name followed by the address in angle brackets, or the address alone when the identity
// has no name.
QString entry(const Identity& identity)
{
    const QString email = QString::fromStdString(identity.email);
    return identity.name.empty() ? email : QString::fromStdString(identity.name) + " <" + email + ">";
}

QPushButton* linkButton(const QString& text)
{
    auto* button = new QPushButton(text);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(
        DesignTokens::color(CVColor::accentDefault).name()));
    return button;
}

}  // namespace

ComposeHeader::ComposeHeader(ComposeSession& session, RecipientSuggestions& suggestions, QWidget* parent)
    : QWidget(parent)
    , session_(session)
    , grid_(new QGridLayout(this))
{
    grid_->setContentsMargins(16, 16, 16, 16);
    grid_->setHorizontalSpacing(8);
    grid_->setVerticalSpacing(8);
    // The field column takes the spare width, so the labels in column 0 stay as narrow as their
    // text.
    grid_->setColumnStretch(1, 1);

    auto* from = new QHBoxLayout;
    from->setSpacing(8);
    dot_ = new PlainLabel;
    dot_->setFixedSize(8, 8);
    sender_ = new QComboBox;
    sender_->setAccessibleName(qtTrId("compose.from"));
    sender_->setMaximumWidth(420);
    account_ = new PlainLabel;
    account_->setStyleSheet(secondary() + " font-size: small;");
    from->addWidget(dot_);
    from->addWidget(sender_);
    from->addWidget(account_);
    from->addStretch();
    grid_->addWidget(rowLabel(qtTrId("compose.from")), 0, 0);
    grid_->addLayout(from, 0, 1);
    fillSenders();
    // activated comes from a user's choice and not from setCurrentIndex(), so refresh() can move
    // the selection without calling select() again. Account headings carry no item data: their tag
    // is invalid and they select nothing.
    connect(sender_, &QComboBox::activated, this, [this](int index) {
        const QVariant tag = sender_->itemData(index);
        if (tag.isValid()) {
            session_.select(session_.identities().at(static_cast<std::size_t>(tag.toInt())));
        }
    });

    warning_ = new QWidget;
    warning_->setObjectName("senderWarning");
    const QColor warningColour = DesignTokens::color(CVColor::statusWarning);
    // The object name in the selector keeps this background off the label and button inside the
    // box. An alpha of 31 out of 255 tints it at about 12 percent.
    warning_->setStyleSheet(QStringLiteral("#senderWarning { background: rgba(%1, %2, %3, 31); border-radius: 6px; }")
                                .arg(warningColour.red())
                                .arg(warningColour.green())
                                .arg(warningColour.blue()));
    auto* warningRow = new QHBoxLayout(warning_);
    warningRow->setContentsMargins(8, 8, 8, 8);
    warningRow->setSpacing(8);
    auto* symbol = new PlainLabel;
    symbol->setPixmap(Icons::tinted("exclamationmark.triangle.fill", warningColour).pixmap(14, 14));
    warningText_ = new PlainLabel;
    warningText_->setWordWrap(true);
    useExpected_ = new QPushButton;
    warningRow->addWidget(symbol, 0, Qt::AlignTop);
    warningRow->addWidget(warningText_, 1);
    warningRow->addWidget(useExpected_);
    // The expected identity is looked up at the click, since it may have changed or gone after the
    // button was last updated.
    connect(useExpected_, &QPushButton::clicked, this, [this] {
        if (session_.expected()) {
            session_.select(*session_.expected());
        }
    });
    grid_->addWidget(warning_, 1, 1);

    auto* toRow = new QHBoxLayout;
    to_ = recipients(qtTrId("compose.to"), suggestions, &ComposeSession::setTo);
    showCc_ = linkButton(qtTrId("compose.cc"));
    showBcc_ = linkButton(qtTrId("compose.bcc"));
    toRow->addWidget(to_, 1);
    // A recipient row grows downwards while its suggestions show: its label and buttons stay
    // beside the line.
    toRow->addWidget(showCc_, 0, Qt::AlignTop);
    toRow->addWidget(showBcc_, 0, Qt::AlignTop);
    // The height of one input line. If it is 24 pixels, a label is at least 24 high and centres
    // its text beside the line; when suggestions stretch the row to 120, the label's top alignment
    // keeps it there.
    const int lineHeight = to_->edit()->sizeHint().height();
    const auto recipientLabel = [lineHeight](const QString& text) {
        QLabel* label = rowLabel(text);
        label->setMinimumHeight(lineHeight);
        return label;
    };
    grid_->addWidget(recipientLabel(qtTrId("compose.to")), 2, 0, Qt::AlignTop);
    grid_->addLayout(toRow, 2, 1);
    connect(showCc_, &QPushButton::clicked, this, [this] { session_.revealCc(); });
    connect(showBcc_, &QPushButton::clicked, this, [this] { session_.revealBcc(); });

    cc_ = recipients(qtTrId("compose.cc"), suggestions, &ComposeSession::setCc);
    bcc_ = recipients(qtTrId("compose.bcc"), suggestions, &ComposeSession::setBcc);
    ccLabel_ = recipientLabel(qtTrId("compose.cc"));
    bccLabel_ = recipientLabel(qtTrId("compose.bcc"));
    grid_->addWidget(ccLabel_, 3, 0, Qt::AlignTop);
    grid_->addWidget(cc_, 3, 1);
    grid_->addWidget(bccLabel_, 4, 0, Qt::AlignTop);
    grid_->addWidget(bcc_, 4, 1);

    subject_ = field(qtTrId("compose.subject"), &ComposeSession::setSubject);
    grid_->addWidget(rowLabel(qtTrId("compose.subject")), 5, 0);
    grid_->addWidget(subject_, 5, 1);
    // Comes last because refresh() writes to widgets from all the rows above.
    refresh();
}

// Builds a line edit that passes its text to the given session setter. textEdited fires for typing
// but not for setText(), so the text refresh() puts in is not sent back to the session.
QLineEdit* ComposeHeader::field(const QString& name, void (ComposeSession::*set)(const QString&))
{
    auto* edit = new QLineEdit;
    edit->setAccessibleName(name);
    connect(edit, &QLineEdit::textEdited, this, [this, set](const QString& text) { (session_.*set)(text); });
    return edit;
}

// The counterpart of field() for address rows; the setter passed in decides whether the row feeds
// To, Cc or Bcc.
RecipientField* ComposeHeader::recipients(
    const QString& name, RecipientSuggestions& suggestions, void (ComposeSession::*set)(const QString&))
{
    auto* recipients = new RecipientField(name, suggestions);
    connect(recipients, &RecipientField::edited, this, [this, set](const QString& text) { (session_.*set)(text); });
    return recipients;
}

QLineEdit* ComposeHeader::toField() const
{
    return to_->edit();
}

// Lists each account as a heading with its identities beneath. With identities 0 and 2 on the
// first account and 1 on the second, the rows are heading, 0, 2, heading, 1. This runs once, from
// the constructor, so the stored indices hold only while the session keeps its identity list in
// the same order.
void ComposeHeader::fillSenders()
{
    sender_->clear();
    // A combo box uses a QStandardItemModel by default, whose items can be disabled singly; that
    // makes a heading visible but not selectable.
    auto* model = qobject_cast<QStandardItemModel*>(sender_->model());
    const auto& identities = session_.identities();
    for (const Account& account : session_.accounts()) {
        const QString heading
            = QString::fromStdString(account.displayName.empty() ? account.email : account.displayName);
        sender_->addItem(heading);
        if (model) {
            model->item(sender_->count() - 1)->setEnabled(false);
        }
        // An account without an id has nothing to match and shows its heading alone.
        for (std::size_t i = 0; i < identities.size(); ++i) {
            if (account.id && identities[i].accountId == *account.id) {
                sender_->addItem(entry(identities[i]), static_cast<int>(i));
            }
        }
    }
}

void ComposeHeader::refresh()
{
    const Identity& selected = session_.selected();
    const auto& identities = session_.identities();
    // Finds the row by comparing identities, because headings shift row numbers away from identity
    // indices. If several rows match, the last one stays selected; if none does, the picker keeps
    // its current row.
    for (int row = 0; row < sender_->count(); ++row) {
        const QVariant tag = sender_->itemData(row);
        if (tag.isValid() && identities.at(static_cast<std::size_t>(tag.toInt())) == selected) {
            sender_->setCurrentIndex(row);
        }
    }
    const auto account = session_.account(selected);
    // Without a known account for the sender, the dot and address are hidden, so their old
    // contents do not show.
    dot_->setVisible(account.has_value());
    account_->setVisible(account.has_value());
    if (account) {
        dot_->setPixmap(Icons::dot(DesignTokens::accountColor(account->color)).pixmap(8, 8));
        account_->setText(qtTrId("compose.fromAccount ").arg(QString::fromStdString(account->email)));
    }

    const auto warning = session_.senderWarning();
    warning_->setVisible(warning.has_value());
    if (warning) {
        warningText_->setText(warning->text);
    }
    const auto& expected = session_.expected();
    useExpected_->setVisible(expected.has_value());
    if (expected) {
        useExpected_->setText(qtTrId("compose.warning.useExpected ").arg(QString::fromStdString(expected->email)));
    }

    to_->setText(session_.to());
    cc_->setText(session_.cc());
    bcc_->setText(session_.bcc());
    // setText() moves the cursor to the end and clears the undo history. Leaving equal text alone
    // lets the user go on typing in the middle of the subject while the session's changes trigger
    // refreshes.
    if (subject_->text() != session_.subject()) {
        subject_->setText(session_.subject());
    }
    // A link button and its row are never visible together: the button shows until the session
    // reveals the row.
    showCc_->setVisible(!session_.showCc());
    showBcc_->setVisible(!session_.showBcc());
    ccLabel_->setVisible(session_.showCc());
    cc_->setVisible(session_.showCc());
    bccLabel_->setVisible(session_.showBcc());
    bcc_->setVisible(session_.showBcc());
}

}  // namespace corvane
