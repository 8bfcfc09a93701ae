#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace corvane {

// Calendar arithmetic on the Gregorian calendar in an explicit time zone and locale, for times
// the user chooses by the wall clock ("tomorrow at 08:00"). A wall time that a daylight-saving
// change skips becomes the next existing time; one that occurs twice, its first occurrence.
// Every step answers nothing when the calendar cannot give a date. An unknown zone reads as UTC.
class ZonedCalendar {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    ZonedCalendar(std::string timeZone, std::string locale);

    // The zone and locale of the process.
    static ZonedCalendar current();

    const std::string& timeZone() const noexcept { return timeZone_; }
    const std::string& locale() const noexcept { return locale_; }

    // Wall-clock fields of a time in the zone.
    struct Fields {
        int hour = 0;
        int minute = 0;
        // 1 = Sunday … 7 = Saturday.
        int weekday = 1;
    };
    std::optional<Fields> fields(TimePoint time) const;
    // The first moment of the calendar day holding `time`.
    std::optional<TimePoint> startOfDay(TimePoint time) const;
    // `days` calendar days later, at the same wall time.
    std::optional<TimePoint> addingDays(TimePoint time, int days) const;
    // The day of `time` at hour:00:00.
    std::optional<TimePoint> atHour(TimePoint time, int hour) const;

private:
    std::string timeZone_;
    std::string locale_;
};

}  // namespace corvane
