/*
 * Mirrors one optional notice of the model as a centred panel with an icon and a text. The
 * constructor builds the widgets once; refresh() runs on each change signal and either hides the
 * banner or sets icon, text and a panel width measured from that text.
 */
#include "Views/Automation/NoticeBanner.h"

#include "App/Notices.h"
#include "Views/DesignTokens.h"
#include "Views/Icons.h"
#include "Views/PlainLabel.h"
#include "Views/Reader/ReaderStyle.h"
#include "Views/Reader/RoundedPanel.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

// The icon and text labels take panel_ as their parent. Members are initialised in the order the
// class declares them, so panel_ must stay declared before both.
NoticeBanner::NoticeBanner(const Notices& notices, QWidget* parent)
    : QWidget(parent)
    , notices_(notices)
    , panel_(new RoundedPanel(QPalette().color(QPalette::Window), 8, this))
    , icon_(new PlainLabel(panel_))
    , text_(new PlainLabel(panel_))
{
    setObjectName(QStringLiteral("noticeBanner"));
    Icons::ensureTheme();
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(QMargins());
    frame->addWidget(panel_, 0, Qt::AlignHCenter);
    panel_->setObjectName(QStringLiteral("noticePanel"));
    auto* row = new QHBoxLayout(panel_);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    icon_->setObjectName(QStringLiteral("noticeIcon"));
    row->addWidget(icon_, 0, Qt::AlignTop);
    text_->setObjectName(QStringLiteral("noticeText"));
    // Notices carry names, addresses and subjects: never read as markup.
    text_->setWordWrap(true);
    text_->setFont(ReaderStyle::callout(font()));
    row->addWidget(text_, 1);
    auto* shadow = new QGraphicsDropShadowEffect(panel_);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 84));
    panel_->setGraphicsEffect(shadow);
    connect(&notices, &Notices::noticeChanged, this, &NoticeBanner::refresh);
    refresh();
}

void NoticeBanner::refresh()
{
    const std::optional<Notice>& notice = notices_.notice();
    setVisible(notice.has_value());
    if (!notice) {
        return;
    }
    const bool success = notice->style == Notice::Style::success;
    const int side = fontMetrics().height();
    icon_->setPixmap(Icons::tinted(success ? QStringLiteral("checkmark.circle.fill")
                                           : QStringLiteral("exclamationmark.triangle.fill"),
        DesignTokens::color(success ? CVColor::statusSuccess : CVColor::statusDanger))
                         .pixmap(side, side));
    // A pixmap does not tell which symbol it was drawn from; the property keeps the name readable
    // on the label.
    icon_->setProperty("symbol", success ? "checkmark.circle.fill" : "exclamationmark.triangle.fill");
    text_->setText(notice->text);
    // As wide as the text on one line, up to the limit; past it the text wraps.
    const QMargins margins = panel_->layout()->contentsMargins();
    // With a 16 pixel icon and a 300 pixel text this is 12 + 16 + 8 + 300 + 12 + 2 = 350, which
    // becomes the panel's width. A 600 pixel text gives 650, is cut to 520 and wraps in the 472
    // pixels left for it.
    const int natural = margins.left() + side + panel_->layout()->spacing()
        + QFontMetrics(text_->font()).horizontalAdvance(notice->text) + margins.right() + 2;
    panel_->setFixedWidth(std::min(natural, maxWidth));
}

QWidget* NoticeBanner::panel() const
{
    // Defined here because the header only forward-declares RoundedPanel, and converting it to
    // QWidget* needs the complete class.
    return panel_;
}

}  // namespace corvane
