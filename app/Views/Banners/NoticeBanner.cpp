/*
 * A panel with a symbol and a text that mirrors the current notice. It keeps no copy of the
 * notice: each change signal makes it read the model again, and it hides itself when there is
 * none.
 */
#include "Views/Banners/NoticeBanner.h"

#include "App/Notices.h"
#include "Views/Banners/BannerStyle.h"
#include "Views/DesignTokens.h"
#include "Views/Icons.h"

#include <QHBoxLayout>
#include <QLabel>

namespace corvane {

NoticeBanner::NoticeBanner(Notices& notices, QWidget* parent)
    : RoundedPanel(BannerStyle::fill(), CVRadius::md, parent)
    , notices_(notices)
    , symbol_(new QLabel(this))
    , text_(new QLabel(this))
{
    setObjectName(QStringLiteral("noticeBanner"));
    BannerStyle::apply(*this);
    auto* row = new QHBoxLayout(this);
    const int inset = static_cast<int>(CVSpace::s3);
    row->setContentsMargins(inset, inset, inset, inset);
    row->addWidget(symbol_, 0, Qt::AlignTop);
    text_->setObjectName(QStringLiteral("noticeText"));
    text_->setWordWrap(true);
    // Plain text shows characters such as "<" literally, where the label's automatic detection
    // could treat the notice as markup.
    text_->setTextFormat(Qt::PlainText);
    row->addWidget(text_, 1);
    connect(&notices_, &Notices::noticeChanged, this, &NoticeBanner::refresh);
    // Picks up a notice that was set before this banner existed, or hides the banner from the
    // start.
    refresh();
}

void NoticeBanner::refresh()
{
    const std::optional<Notice>& notice = notices_.notice();
    // On an empty notice only the visibility changes; the old symbol and text stay in the hidden
    // labels until the next notice replaces them.
    setVisible(notice.has_value());
    if (!notice) {
        return;
    }
    const bool success = notice->style == Notice::Style::success;
    symbol_->setPixmap(Icons::tinted(success ? QStringLiteral("checkmark.circle.fill")
                                             : QStringLiteral("exclamationmark.triangle.fill"),
        DesignTokens::color(success ? CVColor::statusSuccess : CVColor::statusDanger))
                           .pixmap(16, 16));
    text_->setText(notice->text);
}

}  // namespace corvane
