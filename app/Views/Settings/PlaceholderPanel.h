#pragma once

#include <QString>
#include <QWidget>

namespace corvane {

// The explanation line of a placeholder: an upper-case badge in the warning colour, then the text.
class PlaceholderBadge : public QWidget {
    Q_OBJECT

public:
    PlaceholderBadge(const QString& text, QWidget* parent = nullptr);
};

// Fills a settings tab whose feature is not there yet: a large symbol, a title and a badge line,
// centred inside a dashed frame 16 points inside the tab's edges. GUI thread only.
class PlaceholderPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int frameInset = 16;
    static constexpr int messageWidth = 420;

    PlaceholderPanel(const QString& title, const QString& message, const QString& symbol, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace corvane
