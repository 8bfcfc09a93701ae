#pragma once

#include <QWidget>

class QLabel;

namespace corvane {

class Notices;
class RoundedPanel;

// The main window's short success or failure banner: it shows the model's notice while there is
// one, with a check mark or a warning triangle by its style, centred (the banner stack keeps it 12
// points above the window's bottom edge), and hides when the notice clears. The text wraps within maxWidth. GUI thread.
class NoticeBanner : public QWidget {
    Q_OBJECT

public:
    static constexpr int maxWidth = 520;

    explicit NoticeBanner(const Notices& notices, QWidget* parent = nullptr);

    // The drawn banner, as wide as its text needs up to maxWidth.
    QWidget* panel() const;

private:
    void refresh();

    const Notices& notices_;
    RoundedPanel* panel_;
    QLabel* icon_;
    QLabel* text_;
};

}  // namespace corvane
