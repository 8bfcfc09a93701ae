/*
 * Answers wall-clock questions with an ICU calendar opened anew for each call from the stored zone
 * and locale, so calls share no calendar state. startOfDay(), addingDays() and atHour() go through
 * adjusted(), which sets the time, applies one change and reads the time back; fields() only
 * reads. ICU calls pass one error code along and do nothing once it holds a failure, so a single
 * check at the end turns any failed step into an empty result.
 */
#include "Platform/ZonedCalendar.h"

#include "Platform/CalendarDates.h"

#include <unicode/ucal.h>
#include <unicode/uloc.h>

#include <cmath>
#include <functional>
#include <memory>

namespace corvane {

namespace {

struct CalendarCloser {
    void operator()(UCalendar* calendar) const noexcept { ucal_close(calendar); }
};

using CalendarHandle = std::unique_ptr<UCalendar, CalendarCloser>;

CalendarHandle openCalendar(const std::string& timeZone, const std::string& locale)
{
    for (const char c : timeZone) {
        // Zone identifiers are ASCII; anything else cannot name one.
        if (static_cast<unsigned char>(c) >= 0x80) {
            return nullptr;
        }
    }
    // Widening byte by byte gives correct UTF-16 only because the loop above let nothing but ASCII
    // through.
    const std::u16string zone(timeZone.begin(), timeZone.end());
    // The keyword overrides the calendar a locale would bring: th_TH would otherwise suggest the
    // Buddhist one, whose years differ.
    const std::string gregorian = locale + "@calendar=gregorian";
    UErrorCode status = U_ZERO_ERROR;
    CalendarHandle calendar(ucal_open(reinterpret_cast<const UChar*>(zone.data()), static_cast<int32_t>(zone.size()),
        gregorian.c_str(), UCAL_GREGORIAN, &status));
    if (U_FAILURE(status)) {
        return nullptr;
    }
    // The skipped-time rule below works only in lenient mode. Lenient fields also roll over, so
    // hour 25 means 01:00 on the next day.
    ucal_setAttribute(calendar.get(), UCAL_LENIENT, 1);
    ucal_setAttribute(calendar.get(), UCAL_SKIPPED_WALL_TIME, UCAL_WALLTIME_NEXT_VALID);
    ucal_setAttribute(calendar.get(), UCAL_REPEATED_WALL_TIME, UCAL_WALLTIME_FIRST);
    return calendar;
}

// ICU counts in milliseconds, so finer parts of the time are cut off. Even adding zero days
// returns a time in whole milliseconds.
UDate millis(ZonedCalendar::TimePoint time)
{
    return static_cast<UDate>(std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}

// Opens the calendar at `time`, lets `change` set fields and reads the resulting time back.
std::optional<ZonedCalendar::TimePoint> adjusted(const std::string& timeZone, const std::string& locale,
    ZonedCalendar::TimePoint time, const std::function<void(UCalendar*, UErrorCode&)>& change)
{
    const CalendarHandle calendar = openCalendar(timeZone, locale);
    if (!calendar) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    ucal_setMillis(calendar.get(), millis(time), &status);
    change(calendar.get(), status);
    const UDate result = ucal_getMillis(calendar.get(), &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return ZonedCalendar::TimePoint(std::chrono::milliseconds(std::llround(result)));
}

// Sets the wall time of the calendar's day, so that the skipped- and repeated-time rules apply.
void setWallTime(UCalendar* calendar, int hour, UErrorCode& status)
{
    // The date must be read before the clear, which wipes it. Clearing also zeroes the
    // milliseconds, which ucal_setDateTime leaves alone, and drops the offset of the old time. The
    // month counts from 0 on both sides and needs no shift.
    const int32_t year = ucal_get(calendar, UCAL_YEAR, &status);
    const int32_t month = ucal_get(calendar, UCAL_MONTH, &status);
    const int32_t day = ucal_get(calendar, UCAL_DATE, &status);
    if (U_FAILURE(status)) {
        return;
    }
    ucal_clear(calendar);
    ucal_setDateTime(calendar, year, month, day, hour, 0, 0, &status);
}

}  // namespace

ZonedCalendar::ZonedCalendar(std::string timeZone, std::string locale)
    : timeZone_(std::move(timeZone))
    , locale_(std::move(locale))
{
}

ZonedCalendar ZonedCalendar::current()
{
    // Both values are copied now; a later change of the system's zone does not reach this object.
    return ZonedCalendar(CalendarDates::currentTimeZone(), uloc_getDefault());
}

std::optional<ZonedCalendar::Fields> ZonedCalendar::fields(TimePoint time) const
{
    const CalendarHandle calendar = openCalendar(timeZone_, locale_);
    if (!calendar) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    ucal_setMillis(calendar.get(), millis(time), &status);
    Fields fields{
        .hour = ucal_get(calendar.get(), UCAL_HOUR_OF_DAY, &status),
        .minute = ucal_get(calendar.get(), UCAL_MINUTE, &status),
        .weekday = ucal_get(calendar.get(), UCAL_DAY_OF_WEEK, &status),
    };
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return fields;
}

std::optional<ZonedCalendar::TimePoint> ZonedCalendar::startOfDay(TimePoint time) const
{
    // Where clocks jump from 00:00 to 01:00, midnight does not exist and the skipped-time rule
    // gives 01:00.
    return adjusted(
        timeZone_, locale_, time, [](UCalendar* calendar, UErrorCode& status) { setWallTime(calendar, 0, status); });
}

std::optional<ZonedCalendar::TimePoint> ZonedCalendar::addingDays(TimePoint time, int days) const
{
    // Adds to the date field rather than a multiple of 24 hours, so a day across a spring change
    // may last 23 hours. Negative days go back.
    return adjusted(timeZone_, locale_, time,
        [days](UCalendar* calendar, UErrorCode& status) { ucal_add(calendar, UCAL_DATE, days, &status); });
}

std::optional<ZonedCalendar::TimePoint> ZonedCalendar::atHour(TimePoint time, int hour) const
{
    return adjusted(timeZone_, locale_, time,
        [hour](UCalendar* calendar, UErrorCode& status) { setWallTime(calendar, hour, status); });
}

}  // namespace corvane
