#pragma once

#include <QDialog>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QCalendarWidget;
class QLabel;
class QPushButton;
class QTimeEdit;

namespace corvane {

class Clock;

// The one modal sheet for picking a future date and time (a custom send-later or snooze time, a
// new time for a scheduled send): title, calendar with a time field, an optional note, cancel and
// confirm. Confirm (Return) is off while the chosen time is not after now, rechecked every second;
// it calls the pick callback once and closes. Cancel, Escape or closing calls nothing. Wall times
// are the process's time zone. GUI thread.
class DateTimePickerSheet : public QDialog {
    Q_OBJECT

public:
    using TimePoint = std::chrono::system_clock::time_point;

    struct Options {
        QString title;
        // One line under the calendar, as information or as a warning.
        std::optional<QString> note;
        bool noteIsWarning = false;
        QString confirm;
        TimePoint initial;
    };

    DateTimePickerSheet(
        Options options, std::shared_ptr<const Clock> clock, std::function<void(TimePoint)> onPick, QWidget* parent);

    TimePoint date() const noexcept { return date_; }
    // As if the user chose it in the calendar and the time field (to the minute).
    void setDate(TimePoint date);
    QPushButton* confirmButton() const noexcept { return confirm_; }
    QLabel* note() const noexcept { return note_; }
    // Enables confirm by the time now; the timer calls it every second.
    void refresh();

private:
    void display(TimePoint date);
    void edited();
    void pick();

    std::shared_ptr<const Clock> clock_;
    std::function<void(TimePoint)> onPick_;
    TimePoint date_;
    QCalendarWidget* calendar_;
    QTimeEdit* time_;
    QLabel* note_ = nullptr;
    QPushButton* confirm_;
    bool showing_ = false;
};

}  // namespace corvane
