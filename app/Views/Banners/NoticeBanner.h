#pragma once

#include "Views/Reader/RoundedPanel.h"

class QLabel;

namespace corvane {

class Notices;

// The model's short success or failure notice: a check mark or a warning triangle and the text,
// wrapped within the banner's width. Hidden while there is no notice. GUI thread.
class NoticeBanner : public RoundedPanel {
    Q_OBJECT

public:
    explicit NoticeBanner(Notices& notices, QWidget* parent = nullptr);

    QLabel* text() const noexcept { return text_; }

private:
    void refresh();

    Notices& notices_;
    QLabel* symbol_;
    QLabel* text_;
};

}  // namespace corvane
