#include "Views/Reader/RoundedPanel.h"

#include <QPainter>

namespace corvane {

RoundedPanel::RoundedPanel(QColor fill, qreal radius, QWidget* parent)
    : QWidget(parent)
    , fill_(fill)
    , radius_(radius)
{
}

void RoundedPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_);
    painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
}

}  // namespace corvane
