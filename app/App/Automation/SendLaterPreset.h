#pragma once

#include "Platform/ZonedCalendar.h"

#include <QLocale>
#include <QString>

#include <chrono>
#include <vector>

namespace corvane {

// One ready-made time of the compose window's send-later menu.
struct SendLaterPreset {
    using TimePoint = std::chrono::system_clock::time_point;

    // Localisation key of the entry.
    const char* title = nullptr;
    TimePoint date;

    // Tomorrow at 08:00 and 13:00, then Monday of the coming week at 08:00 unless that is
    // tomorrow, on the user's calendar; a wall time the calendar cannot give is left out.
    static std::vector<SendLaterPreset> all(TimePoint now, const ZonedCalendar& calendar);

    // The entry as the menu shows it: title, two spaces, abbreviated weekday and the time of day.
    QString label(const ZonedCalendar& calendar, const QLocale& locale) const;

    // Where the custom picker opens: the first preset, or an hour from now when there is none.
    static TimePoint pickerStart(TimePoint now, const ZonedCalendar& calendar);
};

}  // namespace corvane
