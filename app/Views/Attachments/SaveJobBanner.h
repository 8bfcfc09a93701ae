#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace corvane {

class AttachmentSaving;
class RoundedPanel;

// The banner of the attachment save job, one widget in the main window's banner stack: preparing,
// then which file of how many is written with a bar, each with a cancel button; at the end the
// result with the problems to unfold, the reveal and the close buttons. It stays until closed or
// replaced by the next job; hidden while there is no job. GUI thread.
class SaveJobBanner : public QWidget {
    Q_OBJECT

public:
    explicit SaveJobBanner(AttachmentSaving& saving, QWidget* parent = nullptr);

    QLabel* text() const noexcept { return text_; }

private:
    void refresh();

    AttachmentSaving& saving_;
    // The job shown last: a new one starts with its failures folded.
    const void* shownJob_ = nullptr;
    bool showFailures_ = false;
    RoundedPanel* panel_;
    QProgressBar* spinner_;
    QLabel* symbol_;
    QLabel* text_;
    QProgressBar* bar_;
    QLabel* current_;
    QPushButton* failuresLink_;
    QLabel* failures_;
    QPushButton* cancel_;
    QPushButton* reveal_;
    QPushButton* close_;
};

}  // namespace corvane
