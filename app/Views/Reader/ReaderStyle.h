#pragma once

#include <QFont>

class QWidget;

// The reader's text styles, scaled from a widget's own font as the platform's text styles are, and
// its secondary text colour.
namespace corvane::ReaderStyle {

QFont callout(QFont base);
QFont calloutMedium(QFont base);
QFont caption(QFont base);

// Draws the widget's text in the secondary text colour.
void secondaryText(QWidget& widget);

}  // namespace corvane::ReaderStyle
