/*
 * Derives smaller fonts from a given base and recolours a widget's text. The fonts are taken by
 * value, so the caller's font stays unchanged.
 */
#include "Views/Reader/ReaderStyle.h"

#include "Views/DesignTokens.h"

#include <QPalette>
#include <QWidget>

namespace corvane::ReaderStyle {

QFont callout(QFont base)
{
    // A 10 pt base gives 9.2 pt here and 8.5 pt in caption().
    base.setPointSizeF(base.pointSizeF() * 0.92);
    return base;
}

QFont calloutMedium(QFont base)
{
    QFont font = callout(std::move(base));
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont caption(QFont base)
{
    base.setPointSizeF(base.pointSizeF() * 0.85);
    return base;
}

void secondaryText(QWidget& widget)
{
    QPalette palette = widget.palette();
    // Labels, text views and buttons read different palette roles, so all three are set.
    palette.setColor(QPalette::WindowText, DesignTokens::color(CVColor::textSecondary));
    palette.setColor(QPalette::Text, DesignTokens::color(CVColor::textSecondary));
    palette.setColor(QPalette::ButtonText, DesignTokens::color(CVColor::textSecondary));
    widget.setPalette(palette);
}

}  // namespace corvane::ReaderStyle
