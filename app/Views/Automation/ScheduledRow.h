#pragma once

#include "App/Automation/ScheduledRowContent.h"

#include <QFrame>

#include <functional>

class QPushButton;

namespace corvane {

// One scheduled message in the scheduled list: account colour, subject and send time,
// recipients, how it is held (or that it failed), and its buttons: send now and reschedule for a
// queued send, cancel for every one. No confirmation is asked. GUI thread.
class ScheduledRow : public QFrame {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> sendNow;
        std::function<void()> reschedule;
        std::function<void()> cancel;
    };

    ScheduledRow(const ScheduledRowContent& content, Actions actions, QWidget* parent = nullptr);

    // Null when the row does not offer it.
    QPushButton* sendNowButton() const noexcept { return sendNow_; }
    QPushButton* rescheduleButton() const noexcept { return reschedule_; }
    QPushButton* cancelButton() const noexcept { return cancel_; }

private:
    QPushButton* sendNow_ = nullptr;
    QPushButton* reschedule_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace corvane
