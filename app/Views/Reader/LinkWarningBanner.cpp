/*
 * Builds the deceptive-link banner once, in its constructor, from nothing but the number of
 * warnings. The texts and the decision to show it come from LinkWarningBannerContent, which is
 * kept for content(). A changed set of warnings needs a new banner.
 */
#include "Views/Reader/LinkWarningBanner.h"

#include "Privacy/LinkWarning.h"

#include "Views/DesignTokens.h"
#include "Views/Icons.h"
#include "Views/PlainLabel.h"
#include "Views/Reader/ReaderStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace corvane {

namespace {

// A free function, because the colour is needed for the base class before any member exists. The
// warning colour is thinned to 12 percent opacity.
QColor bannerBackground()
{
    QColor color = DesignTokens::color(CVColor::statusWarning);
    color.setAlphaF(0.12f);
    return color;
}

}  // namespace

LinkWarningBanner::LinkWarningBanner(const std::vector<LinkWarning>& warnings, const QLocale& locale, QWidget* parent)
    : RoundedPanel(bannerBackground(), 8, parent)
    , content_(LinkWarningBannerContent::make(warnings.size(), locale))
{
    setObjectName(QStringLiteral("linkWarningBanner"));
    Icons::ensureTheme();
    // Returns before any layout or label is made, so a banner without warnings has no children to
    // find.
    if (!content_.visible) {
        setVisible(false);
        return;
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);

    auto* symbol = new PlainLabel(this);
    // The symbol is as high as a line of text and so follows the font size.
    const int side = fontMetrics().height();
    symbol->setPixmap(
        Icons::tinted(QStringLiteral("exclamationmark.triangle.fill"), DesignTokens::color(CVColor::statusWarning))
            .pixmap(side, side));
    row->addWidget(symbol, 0, Qt::AlignTop);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto* title = new PlainLabel(content_.title, this);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(ReaderStyle::calloutMedium(font()));
    lines->addWidget(title);
    auto* hint = new PlainLabel(content_.hint, this);
    hint->setObjectName(QStringLiteral("hint"));
    hint->setWordWrap(true);
    hint->setFont(ReaderStyle::caption(font()));
    ReaderStyle::secondaryText(*hint);
    lines->addWidget(hint);
    row->addLayout(lines, 1);
}

}  // namespace corvane
