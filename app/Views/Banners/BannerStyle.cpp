/*
 * Gives banners their common fill, width limits, shadow and caption text.
 */
#include "Views/Banners/BannerStyle.h"

#include "Views/DesignTokens.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>

namespace corvane::BannerStyle {

QColor fill()
{
    return DesignTokens::color(CVColor::bgElevated);
}

void apply(QWidget& banner)
{
    banner.setMaximumWidth(maximumWidth);
    // Wide enough that a wrapped notice reads as lines, not a column of words.
    banner.setMinimumWidth(minimumWidth);
    // The widget takes ownership of the effect and deletes any earlier one, so applying the style
    // again does not stack shadows.
    auto* shadow = new QGraphicsDropShadowEffect(&banner);
    shadow->setColor(QColor(0, 0, 0, 84));
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 2);
    banner.setGraphicsEffect(shadow);
}

void caption(QLabel& label, const ColorToken& color)
{
    QFont font = label.font();
    // Scales the label's present font, 13 points to 11.05, so a second call would shrink it again.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label.setFont(font);
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, DesignTokens::color(color));
    label.setPalette(palette);
}

}  // namespace corvane::BannerStyle
