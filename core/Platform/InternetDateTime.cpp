/*
 * Converts between system clock times and fixed-position UTC or offset text. Writing splits the
 * time into a calendar day and a time of day. Reading takes the date and time from set columns,
 * then walks an index over the optional fraction and the zone, and refuses text that is not used
 * up to its end. Arithmetic starts only after the fields have been checked, and its range is
 * tested before the result becomes a clock value.
 */
#include "Platform/InternetDateTime.h"

#include "Platform/Ascii.h"

#include <cstdio>

namespace corvane::InternetDateTime {

namespace {

using namespace std::chrono;

bool isAt(std::string_view text, std::size_t at, char c)
{
    return at < text.size() && text[at] == c;
}

}  // namespace

std::string format(system_clock::time_point time)
{
    // floor() rounds towards the past also before 1970: half a second before the epoch becomes
    // 1969-12-31T23:59:59Z, where a plain cast would give 1970-01-01T00:00:00Z.
    const auto seconds = floor<std::chrono::seconds>(time);
    const auto day = floor<days>(seconds);
    const year_month_day date{day};
    const hh_mm_ss clock{seconds - day};
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
        static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count()));
    return text;
}

std::optional<system_clock::time_point> parse(std::string_view text)
{
    const int year = Ascii::decimalValue(text, 0, 4);
    const int month = Ascii::decimalValue(text, 5, 2);
    const int day = Ascii::decimalValue(text, 8, 2);
    const int hour = Ascii::decimalValue(text, 11, 2);
    const int minute = Ascii::decimalValue(text, 14, 2);
    const int second = Ascii::decimalValue(text, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || !isAt(text, 4, '-')
        || !isAt(text, 7, '-') || !isAt(text, 10, 'T') || !isAt(text, 13, ':') || !isAt(text, 16, ':')) {
        return std::nullopt;
    }
    const year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
        std::chrono::day(static_cast<unsigned>(day))};
    // ok() knows month lengths and leap years, so 2025-02-29 fails here. A leap second written as
    // 60 is refused too.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    // The fixed part, as in "2025-03-01T08:00:00", is 19 characters long.
    std::size_t at = 19;
    nanoseconds fraction{0};
    if (isAt(text, at, '.')) {
        ++at;
        const std::size_t first = at;
        // The first digit is worth 100,000,000 ns, so ".25" adds 200,000,000 and 50,000,000. After
        // nine digits the scale is 0: further digits are passed over without changing the value.
        long long scale = 100'000'000;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            fraction += nanoseconds((text[at] - '0') * scale);
            scale /= 10;
            ++at;
        }
        if (at == first) {
            return std::nullopt;
        }
    }
    minutes offset{0};
    if (isAt(text, at, 'Z')) {
        ++at;
    } else if (isAt(text, at, '+') || isAt(text, at, '-')) {
        const int offsetHours = Ascii::decimalValue(text, at + 1, 2);
        const int offsetMinutes = Ascii::decimalValue(text, at + 4, 2);
        if (offsetHours < 0 || offsetMinutes < 0 || !isAt(text, at + 3, ':') || offsetHours > 23 || offsetMinutes > 59) {
            return std::nullopt;
        }
        offset = hours(offsetHours) + minutes(offsetMinutes);
        if (text[at] == '-') {
            offset = -offset;
        }
        // Sign, two digits, colon and two digits make six characters.
        at += 6;
    } else {
        return std::nullopt;
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    // Years 0000 to 9999 lie well within the nanosecond clock's range of about 292 years around
    // 1970 only in part: check before converting.
    const sys_days civil{date};
    // The offset is subtracted because the text gives local time: 09:00:00+01:00 is 08:00:00 UTC.
    const auto since1970 = duration_cast<seconds>(civil.time_since_epoch()).count() + hour * 3600LL + minute * 60LL
        + second - duration_cast<seconds>(offset).count();
    // One whole second is held back from the clock's maximum, so adding a fraction of less than a
    // second below cannot overflow.
    constexpr long long limit = duration_cast<seconds>(system_clock::duration::max()).count() - 1;
    if (since1970 >= limit || since1970 <= -limit) {
        return std::nullopt;
    }
    return system_clock::time_point(duration_cast<system_clock::duration>(seconds(since1970) + fraction));
}

}  // namespace corvane::InternetDateTime
