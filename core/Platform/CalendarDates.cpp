/*
 * Turns a civil date into an instant with two ICU calendars, and reads the default zone's name.
 * startOfDay first has a strict calendar accept or refuse the date, then asks a lenient one for
 * the day's start; openCalendar prepares both. ICU calls do nothing once their status holds a
 * failure, so one check can cover several calls in a row.
 */
#include "Platform/CalendarDates.h"

#include <unicode/ucal.h>
#include <unicode/ustring.h>

#include <cmath>
#include <memory>

namespace corvane::CalendarDates {

namespace {

struct CalendarCloser {
    void operator()(UCalendar* calendar) const noexcept { ucal_close(calendar); }
};

using CalendarHandle = std::unique_ptr<UCalendar, CalendarCloser>;

// Widens byte by byte, which is right for ASCII alone; startOfDay turns other identifiers away
// before they get here.
std::u16string utf16(std::string_view ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

CalendarHandle openCalendar(std::string_view timeZone, bool lenient)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::u16string zone = utf16(timeZone);
    CalendarHandle calendar(ucal_open(reinterpret_cast<const UChar*>(zone.data()), static_cast<int32_t>(zone.size()),
        "en_US_POSIX@calendar=gregorian", UCAL_GREGORIAN, &status));
    if (U_FAILURE(status)) {
        return nullptr;
    }
    ucal_setAttribute(calendar.get(), UCAL_LENIENT, lenient ? 1 : 0);
    // A new calendar holds the current time. Without clearing, its milliseconds would leak into
    // the result, since ucal_setDateTime sets nothing finer than seconds.
    ucal_clear(calendar.get());
    return calendar;
}

}  // namespace

std::string currentTimeZone()
{
    UChar buffer[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucal_getDefaultTimeZone(buffer, 128, &status);
    // A name of exactly 128 units fits but has no terminator, so the loop below goes by the
    // length.
    if (U_FAILURE(status) || length <= 0 || length > 128) {
        return "UTC";
    }
    std::string zone;
    for (int32_t index = 0; index < length; ++index) {
        zone += static_cast<char>(buffer[index]);
    }
    return zone;
}

std::optional<std::chrono::system_clock::time_point> startOfDay(int year, int month, int day, std::string_view timeZone)
{
    for (const char c : timeZone) {
        // Zone identifiers are ASCII; anything else cannot name one.
        if (static_cast<unsigned char>(c) >= 0x80) {
            return std::nullopt;
        }
    }

    // A strict calendar refuses a day the month lacks. It also refuses a wall time that a
    // transition skips, so the day is checked at noon and its first moment found apart.
    const CalendarHandle strict = openCalendar(timeZone, false);
    if (!strict) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    // ICU counts months from 0, so February is passed as 1.
    ucal_setDateTime(strict.get(), year, month - 1, day, 12, 0, 0, &status);
    // Setting fields only stores them; asking for the time makes the strict calendar check them.
    ucal_getMillis(strict.get(), &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    if (ucal_get(strict.get(), UCAL_YEAR, &status) != year || ucal_get(strict.get(), UCAL_MONTH, &status) != month - 1
        || ucal_get(strict.get(), UCAL_DATE, &status) != day || U_FAILURE(status)) {
        return std::nullopt;
    }

    const CalendarHandle lenient = openCalendar(timeZone, true);
    if (!lenient) {
        return std::nullopt;
    }
    // Where clocks jump from 00:00 to 01:00, the midnight set below resolves to 01:00.
    ucal_setAttribute(lenient.get(), UCAL_SKIPPED_WALL_TIME, UCAL_WALLTIME_NEXT_VALID);
    ucal_setDateTime(lenient.get(), year, month - 1, day, 0, 0, 0, &status);
    const UDate milliseconds = ucal_getMillis(lenient.get(), &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(std::llround(milliseconds)));
}

}  // namespace corvane::CalendarDates
