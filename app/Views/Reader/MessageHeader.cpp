/*
 * Builds the header shown above a message once, in the constructor, from top to bottom: subject,
 * sender line, optional widgets from the caller, snooze mark, address rows and date. Rows stack in
 * the order they are added to one vertical layout, so the order of the statements is the order on
 * screen. Nothing here updates a row later; a changed message needs a new header. The two
 * callbacks are kept only by the button connections.
 */
#include "Views/Reader/MessageHeader.h"

#include "App/Reader/ReaderTexts.h"
#include "Views/DesignTokens.h"
#include "Views/Icons.h"
#include "Views/PlainLabel.h"
#include "Views/WrappingText.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

// One width for every field name, in device-independent pixels, so the values of separate rows
// start at the same x position without a shared grid.
constexpr int labelWidth = 56;

// Aligned to the top as well as the right, so the name stays beside the first line when an address
// value wraps over several.
QLabel* fieldNameLabel(const QString& text, QWidget* parent)
{
    auto* label = new PlainLabel(text, parent);
    label->setFixedWidth(labelWidth);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, DesignTokens::color(CVColor::textSecondary));
    label->setPalette(palette);
    return label;
}

}  // namespace

MessageHeader::MessageHeader(const Message& message, std::function<void()> cancelSnooze,
    std::function<void()> showContact, Placed placed, const QLocale& locale, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("readerHeader"));
    // Installed on the widget before any row is made, because addLine() fetches it back through
    // layout().
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* subject = new WrappingText(
        message.subject.empty() ? qtTrId("reader.noSubject") : QString::fromStdString(message.subject), this);
    subject->setObjectName(QStringLiteral("readerSubject"));
    QFont subjectFont = subject->font();
    // Relative to the widget's own font, so the subject follows the user's text size: 10 pt
    // becomes 14 pt.
    subjectFont.setPointSizeF(subjectFont.pointSizeF() * 1.4);
    subjectFont.setWeight(QFont::DemiBold);
    subject->setFont(subjectFont);
    column->addWidget(subject);

    // addLine() puts the name at index 0 and the value at index 1 with stretch 1. Clearing that
    // stretch below leaves the spare width to the stretch added after the contact button.
    QHBoxLayout* from = addLine(qtTrId("reader.from"), "reader.from",
        ReaderTexts::format({EmailAddress{.name = message.fromName, .address = message.fromAddr}}));
    // The sender's value keeps its width so the contact button stands right after it.
    from->setStretch(1, 0);
    auto* contact = new QToolButton(this);
    contact->setObjectName(QStringLiteral("readerContact"));
    contact->setAutoRaise(true);
    contact->setIcon(Icons::icon(QStringLiteral("person.crop.circle")));
    contact->setToolTip(qtTrId("contacts.show"));
    contact->setAccessibleName(qtTrId("contacts.show"));
    // The callback moves into the connection and is called unchecked, so the caller must pass one
    // that holds a target.
    connect(contact, &QToolButton::clicked, this, [showContact = std::move(showContact)] { showContact(); });
    from->addWidget(contact, 0, Qt::AlignTop);
    from->addStretch(1);
    from->addSpacing(8);
    // Adding a widget to a layout already installed here makes it this header's child, which then
    // deletes it.
    if (placed.fromLineEnd) {
        from->addWidget(placed.fromLineEnd, 0, Qt::AlignTop);
    }
    if (placed.belowFrom) {
        column->addWidget(placed.belowFrom);
    }
    if (message.snoozedUntil) {
        // Taken as seconds since the Unix epoch, with fractions dropped, and shown in local time.
        const QDateTime until = QDateTime::fromSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::seconds>(message.snoozedUntil->time_since_epoch()).count());
        auto* row = new QHBoxLayout();
        row->setSpacing(8);
        const QColor accent = DesignTokens::color(CVColor::accentDefault);
        auto* clock = new PlainLabel(this);
        clock->setPixmap(Icons::tinted(QStringLiteral("clock"), accent).pixmap(16, 16));
        row->addWidget(clock);
        auto* snoozed
            = new PlainLabel(qtTrId("reader.snoozedUntil ").arg(locale.toString(until, QLocale::ShortFormat)), this);
        snoozed->setObjectName(QStringLiteral("readerSnoozed"));
        QPalette palette = snoozed->palette();
        palette.setColor(QPalette::WindowText, accent);
        snoozed->setPalette(palette);
        row->addWidget(snoozed);
        auto* cancel = new QPushButton(qtTrId("snooze.cancel"), this);
        cancel->setObjectName(QStringLiteral("readerSnoozeCancel"));
        connect(cancel, &QPushButton::clicked, this, [cancelSnooze = std::move(cancelSnooze)] { cancelSnooze(); });
        row->addWidget(cancel);
        row->addStretch(1);
        column->addLayout(row);
    }
    if (!message.to.empty()) {
        addLine(qtTrId("reader.to"), "reader.to", ReaderTexts::format(message.to));
    }
    if (!message.cc.empty()) {
        addLine(qtTrId("reader.cc"), "reader.cc", ReaderTexts::format(message.cc));
    }
    auto* dateRow = new QHBoxLayout();
    dateRow->setSpacing(8);
    dateRow->addWidget(fieldNameLabel(qtTrId("reader.date"), this));
    auto* date = new PlainLabel(ReaderTexts::formatDate(message.date, locale), this);
    date->setObjectName(QStringLiteral("readerDate"));
    dateRow->addWidget(date, 1);
    column->addLayout(dateRow);
}

// Appends a complete row to the column and returns it, so the caller can add more to its end, as
// the sender line does.
QHBoxLayout* MessageHeader::addLine(const QString& label, const char* name, const QString& value)
{
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    row->addWidget(fieldNameLabel(label, this));
    auto* text = new WrappingText(value, this);
    text->setObjectName(QStringLiteral("readerLine-") + QString::fromLatin1(name));
    row->addWidget(text, 1);
    // The cast holds because the constructor installs a QVBoxLayout before its first call here.
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
    return row;
}

}  // namespace corvane
