#pragma once

#include "Views/Reader/RoundedPanel.h"

class QLabel;
class QPushButton;

namespace corvane {

class AttachmentSaving;

// The banner of the save-all job: preparing, the progress while files are written with a cancel
// button, and at the end how many were saved, failed or whether it was cancelled, with the
// messages whose body could not be fetched. Hidden while there is no job. GUI thread.
class SaveJobBanner : public RoundedPanel {
    Q_OBJECT

public:
    explicit SaveJobBanner(AttachmentSaving& saving, QWidget* parent = nullptr);

    QLabel* text() const noexcept { return text_; }

private:
    void refresh();

    AttachmentSaving& saving_;
    QLabel* text_;
    QPushButton* cancel_;
    QPushButton* dismiss_;
};

}  // namespace corvane
