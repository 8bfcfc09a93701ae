#pragma once

#include "CVTokens.h"

#include <QColor>

class QLabel;
class QWidget;

// The look the main window's transient banners share: an elevated rounded panel at most 520 points
// wide with a soft shadow, and their small secondary lines.
namespace corvane::BannerStyle {

inline constexpr int maximumWidth = 520;
inline constexpr int minimumWidth = 360;

QColor fill();
// The width limit and the shadow: black at 33 %, radius 6, 2 points down.
void apply(QWidget& banner);
// Caption font in the colour.
void caption(QLabel& label, const ColorToken& color);

}  // namespace corvane::BannerStyle
