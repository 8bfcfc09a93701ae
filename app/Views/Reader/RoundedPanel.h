#pragma once

#include <QColor>
#include <QWidget>

namespace corvane {

// A widget drawn on a filled rounded rectangle: the reader's banners and attachment chips.
class RoundedPanel : public QWidget {
    Q_OBJECT

public:
    RoundedPanel(QColor fill, qreal radius, QWidget* parent = nullptr);

    QColor fill() const { return fill_; }
    // A 1-pixel line along the inside of the edge; none by default.
    void setBorder(QColor color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
    QColor border_;
    qreal radius_;
};

}  // namespace corvane
