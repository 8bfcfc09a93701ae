#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// Civil dates in a time zone, on the Gregorian calendar.
namespace corvane::CalendarDates {

// The process's time zone as an IANA identifier, as ICU resolved it (from TZ or the system
// setting) the first time it was asked.
std::string currentTimeZone();

// The first moment of the day in the zone: midnight, or the first moment after a transition
// that skips midnight. Nothing when the month lacks the day (30 February) or a field is out of
// range: the calendar refuses instead of rolling over. An unknown zone identifier reads as UTC.
std::optional<std::chrono::system_clock::time_point> startOfDay(
    int year, int month, int day, std::string_view timeZone);

}  // namespace corvane::CalendarDates
