#pragma once

#include "Views/Reader/RoundedPanel.h"

class QLabel;

namespace corvane {

class Notices;

// The main window's short success or failure banner: it shows the model's notice while there is
// one, with a check mark or a warning triangle by its style, and hides when the notice clears.
// Its text wraps within maxWidth. GUI thread.
class NoticeBanner : public RoundedPanel {
    Q_OBJECT

public:
    static constexpr int maxWidth = 520;

    explicit NoticeBanner(const Notices& notices, QWidget* parent = nullptr);

private:
    void refresh();

    const Notices& notices_;
    QLabel* icon_;
    QLabel* text_;
};

}  // namespace corvane
