#include "Views/Automation/NoticeBanner.h"

#include "App/Notices.h"
#include "Views/DesignTokens.h"
#include "Views/Icons.h"
#include "Views/Reader/ReaderStyle.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>

namespace corvane {

NoticeBanner::NoticeBanner(const Notices& notices, QWidget* parent)
    : RoundedPanel(QPalette().color(QPalette::Window), 8, parent)
    , notices_(notices)
    , icon_(new QLabel(this))
    , text_(new QLabel(this))
{
    setObjectName(QStringLiteral("noticeBanner"));
    setMaximumWidth(maxWidth);
    Icons::ensureTheme();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    icon_->setObjectName(QStringLiteral("noticeIcon"));
    row->addWidget(icon_, 0, Qt::AlignTop);
    text_->setObjectName(QStringLiteral("noticeText"));
    // Notices carry names, addresses and subjects: never read as markup.
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setFont(ReaderStyle::callout(font()));
    row->addWidget(text_, 1);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 84));
    setGraphicsEffect(shadow);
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
    icon_->setProperty("symbol", success ? "checkmark.circle.fill" : "exclamationmark.triangle.fill");
    text_->setText(notice->text);
}

}  // namespace corvane
