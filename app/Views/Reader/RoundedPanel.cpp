/*
 * Paints the filled shape first and the optional border over it, both from the stored colours and
 * radius.
 */
#include "Views/Reader/RoundedPanel.h"

#include <QPainter>
#include <QPen>

namespace corvane {

RoundedPanel::RoundedPanel(QColor fill, qreal radius, QWidget* parent)
    : QWidget(parent)
    , fill_(fill)
    , radius_(radius)
{
}

void RoundedPanel::setBorder(QColor color)
{
    border_ = color;
    update();
}

void RoundedPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_);
    painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
    // A default QColor is invalid, which stands for no border.
    if (border_.isValid()) {
        // Half a pixel in, so the whole line lies inside the edge.
        painter.setPen(QPen(border_, 1));
        painter.setBrush(Qt::NoBrush);
        // The radius shrinks by the same half pixel, from 8 to 7.5 for example, so the line
        // follows the fill's curve.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_ - 0.5, radius_ - 0.5);
    }
}

}  // namespace corvane
