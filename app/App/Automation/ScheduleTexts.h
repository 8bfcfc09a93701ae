#pragma once

#include "Platform/ZonedCalendar.h"

#include <QLocale>
#include <QString>

#include <chrono>

namespace corvane {

// Send times as the automation views write them, on the wall clock of the calendar's zone.
namespace ScheduleTexts {

// "Mon 08:00" (or "Mon 8:00 AM"): abbreviated weekday and the locale's short time of day.
QString weekdayTime(
    std::chrono::system_clock::time_point time, const ZonedCalendar& calendar, const QLocale& locale);
// "Mon 21 Dec 08:00": abbreviated weekday, day number, abbreviated month and the short time of day.
QString dayAndTime(
    std::chrono::system_clock::time_point time, const ZonedCalendar& calendar, const QLocale& locale);

}  // namespace ScheduleTexts

}  // namespace corvane
