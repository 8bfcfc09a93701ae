#include "Views/Settings/PlaceholderPanel.h"

#include "Views/DesignTokens.h"
#include "Views/Icons.h"
#include "Views/PlainLabel.h"
#include "Views/Settings/SettingsForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace corvane {

PlaceholderBadge::PlaceholderBadge(const QString& text, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("placeholderBadge"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(QMargins());
    row->setSpacing(8);

    // Upper case whatever the catalogue's spelling.
    auto* capsule = new PlainLabel(qtTrId("placeholder.badge").toUpper(), this);
    capsule->setObjectName(QStringLiteral("badge"));
    SettingsForm::setTextSize(*capsule, SettingsForm::TextSize::caption);
    // The font is read after setTextSize(), so the heavier weight is added to the caption size.
    // Read earlier, it would bring the old size back.
    QFont font = capsule->font();
    font.setWeight(QFont::DemiBold);
    capsule->setFont(font);
    const QColor warning = DesignTokens::color(CVColor::statusWarning);
    QColor fill = warning;
    // The capsule's fill is the text colour at 12 percent opacity, so the surface behind it shows
    // through and the letters stay readable.
    fill.setAlphaF(0.12F);
    capsule->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(%2, %3, %4, %5); border-radius: 4px; "
                                          "padding: 2px 8px; }")
                               .arg(warning.name())
                               .arg(fill.red())
                               .arg(fill.green())
                               .arg(fill.blue())
                               .arg(fill.alphaF()));
    row->addWidget(capsule, 0, Qt::AlignTop);

    QLabel* message = SettingsForm::note(text, this);
    message->setObjectName(QStringLiteral("message"));
    row->addWidget(message, 1);

    // Gives the badge one name that reads as a sentence: the upper-case word, a space, then the
    // message.
    setAccessibleName(capsule->text() + QLatin1Char(' ') + text);
}

PlaceholderPanel::PlaceholderPanel(const QString& title, const QString& message, const QString& symbol, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("placeholderPanel"));
    auto* outer = new QVBoxLayout(this);
    // The 32-point margin has to stay larger than frameInset. The frame's line ends 17 points in,
    // which leaves 15 points between it and the contents.
    outer->setContentsMargins(32, 32, 32, 32);
    outer->addStretch(1);

    auto* image = new PlainLabel(this);
    image->setObjectName(QStringLiteral("symbol"));
    image->setPixmap(Icons::tinted(symbol, DesignTokens::color(CVColor::textTertiary)).pixmap(40, 40));
    image->setAlignment(Qt::AlignHCenter);
    outer->addWidget(image, 0, Qt::AlignHCenter);
    outer->addSpacing(16);

    auto* heading = new PlainLabel(title, this);
    heading->setObjectName(QStringLiteral("title"));
    QFont font = heading->font();
    // The heading is scaled from the label's own size and so follows the user's font setting: 10
    // points become 14.
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    outer->addWidget(heading, 0, Qt::AlignHCenter);
    outer->addSpacing(16);

    // As wide as the message needs up to its limit, centred; a longer one wraps.
    auto* badge = new PlaceholderBadge(message, this);
    // The badge takes the whole row until it reaches this limit, and the two stretches share what
    // remains. In a panel 600 wide the margins leave 536; the badge gets 420 and 58 stays free on
    // either side.
    badge->setMaximumWidth(messageWidth);
    badge->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* badgeRow = new QHBoxLayout;
    badgeRow->addStretch(0);
    badgeRow->addWidget(badge, 1);
    badgeRow->addStretch(0);
    outer->addLayout(badgeRow);
    outer->addStretch(1);
}

void PlaceholderPanel::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(DesignTokens::color(CVColor::borderStrong), 1);
    // Dash lengths count in pen widths, and with a width of 1 that means 6 points drawn and 4 left
    // open. Flat caps keep these lengths; Qt's default square caps would add half a point at both
    // ends, making it 7 and 3.
    pen.setDashPattern({6, 4});
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The stroke lies inside the frame, half a point in from its edge.
    const QRectF frame = QRectF(rect()).adjusted(frameInset + 0.5, frameInset + 0.5, -frameInset - 0.5, -frameInset - 0.5);
    // For a widget 400 wide the rectangle runs from 16.5 to 383.5. The stroke, one point wide,
    // then covers 16 to 17 on the left and fills whole pixels instead of blurring over two.
    painter.drawRoundedRect(frame, 12, 12);
}

}  // namespace corvane
