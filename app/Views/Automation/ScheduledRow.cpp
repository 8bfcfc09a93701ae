/*
 * Builds one row of the scheduled list from a ready-made content value, laid out once in the
 * constructor and not updated afterwards. Three file-local helpers make the colour rule, the
 * scaled text labels and the buttons. Widgets are created without a parent and become the row's
 * children when their layouts are attached to it. Clicks go straight to the callbacks handed in,
 * so the row itself knows nothing of the sending model.
 */
#include "Views/Automation/ScheduledRow.h"

#include "Views/DesignTokens.h"
#include "Views/Icons.h"
#include "Views/PlainLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Gives a style sheet rule such as "color: #336699;". QColor::name() leaves the alpha out, so a
// translucent colour comes out opaque.
QString colour(const QColor& color)
{
    return QStringLiteral("color: %1;").arg(color.name());
}

// The scale is relative to the label's own default font: at 13 points, 0.92 gives 11.96. The
// object name lets style sheets and lookups find the label.
QLabel* line(const QString& text, const char* name, double scale)
{
    auto* label = new PlainLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    return label;
}

// The callback is copied into the connection, which ends with the button. An empty callback leaves
// a button that does nothing when clicked.
QPushButton* button(const QString& text, const char* name, const std::function<void()>& action)
{
    auto* pushButton = new QPushButton(text);
    pushButton->setObjectName(QString::fromLatin1(name));
    QObject::connect(pushButton, &QPushButton::clicked, pushButton, [action] {
        if (action) {
            action();
        }
    });
    return pushButton;
}

}  // namespace

ScheduledRow::ScheduledRow(const ScheduledRowContent& content, Actions actions, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("scheduledRow"));
    setAccessibleName(content.subject);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);
    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("accountBar"));
    bar->setFixedSize(3, 14);
    bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 1px;")
                           .arg(DesignTokens::accountColor(content.accountColor).name()));
    // Top alignment keeps the bar beside the subject instead of centred on the whole row.
    row->addWidget(bar, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* title = new QHBoxLayout;
    QLabel* subject = line(content.subject, "subject", 1.0);
    QFont bold = subject->font();
    bold.setWeight(QFont::DemiBold);
    subject->setFont(bold);
    // The stretch gives the subject the spare width, which pushes the time to the right edge.
    title->addWidget(subject, 1);
    QLabel* time = line(content.time, "time", 0.92);
    title->addWidget(time);
    column->addLayout(title);
    QLabel* recipients = line(content.recipients, "recipients", 0.92);
    recipients->setStyleSheet(colour(DesignTokens::color(CVColor::textSecondary)));
    column->addWidget(recipients);

    auto* status = new QHBoxLayout;
    status->setSpacing(4);
    const QColor statusColour = DesignTokens::color(content.statusColor);
    auto* symbol = new PlainLabel;
    symbol->setObjectName(content.statusSymbol);
    symbol->setPixmap(Icons::tinted(content.statusSymbol, statusColour).pixmap(12, 12));
    status->addWidget(symbol);
    QLabel* statusText = line(content.status, "status", 0.85);
    statusText->setStyleSheet(colour(statusColour));
    status->addWidget(statusText, 1);
    column->addLayout(status);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 4, 0, 0);
    buttons->setSpacing(8);
    // A button that is not offered is never created, so its pointer stays null.
    if (content.offersSendNow) {
        sendNow_ = button(qtTrId("scheduled.sendNow"), "sendNow", actions.sendNow);
        buttons->addWidget(sendNow_);
    }
    if (content.offersReschedule) {
        reschedule_ = button(qtTrId("scheduled.reschedule"), "reschedule", actions.reschedule);
        buttons->addWidget(reschedule_);
    }
    cancel_ = button(qtTrId("scheduled.cancel"), "cancel", actions.cancel);
    buttons->addWidget(cancel_);
    // Takes up the rest of the width so that the buttons stay together on the left.
    buttons->addStretch(1);
    column->addLayout(buttons);
    row->addLayout(column, 1);
}

}  // namespace corvane
