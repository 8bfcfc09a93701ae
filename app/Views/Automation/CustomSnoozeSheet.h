#pragma once

#include "Platform/Clock.h"

#include <QDialog>

#include <chrono>
#include <memory>

class QCalendarWidget;
class QPushButton;
class QTimeEdit;

namespace corvane {

// The sheet where the user picks a custom wake time: a calendar with a time field, a note that
// the snooze stays on this device, cancel and confirm. Only a time later than now can be
// confirmed; the rule is checked again every second and when confirming, so a time that passes
// while the sheet is open is never handed on. Accepted means `chosen()` holds the time.
class CustomSnoozeSheet : public QDialog {
    Q_OBJECT

public:
    using TimePoint = std::chrono::system_clock::time_point;

    static constexpr int width = 380;

    CustomSnoozeSheet(std::shared_ptr<const Clock> clock, TimePoint initial, QWidget* parent = nullptr);

    // The time being edited, in whole minutes of the local zone.
    TimePoint chosen() const;
    void setChosen(TimePoint time);
    // Accepts only while the time being edited is later than now.
    void confirm();

private:
    void updateConfirm();

    std::shared_ptr<const Clock> clock_;
    QCalendarWidget* calendar_;
    QTimeEdit* time_;
    QPushButton* confirm_;
};

}  // namespace corvane
