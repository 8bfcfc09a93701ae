#include "Storage/SearchJulianDay.h"

#include "Platform/Ascii.h"

#include <cstdint>

namespace corvane::SearchIndex {

std::optional<double> julianDayOfStoredDate(std::string_view text)
{
    // yyyy-MM-dd HH:mm:ss.SSS
    if (text.size() != 23 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':'
        || text[19] != '.') {
        return std::nullopt;
    }
    const int year = Ascii::decimalValue(text, 0, 4);
    const int month = Ascii::decimalValue(text, 5, 2);
    const int day = Ascii::decimalValue(text, 8, 2);
    const int hour = Ascii::decimalValue(text, 11, 2);
    const int minute = Ascii::decimalValue(text, 14, 2);
    const int second = Ascii::decimalValue(text, 17, 2);
    const int millisecond = Ascii::decimalValue(text, 20, 3);
    // The ranges SQLite reads: an hour of 24 is the next day's midnight.
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 24 || minute < 0 || minute > 59
        || second < 0 || second > 59 || millisecond < 0) {
        return std::nullopt;
    }
    // SQLite's computeJD (Meeus, page 61), in its integer steps.
    int y = year;
    int m = month;
    if (m <= 2) {
        --y;
        m += 12;
    }
    const int a = (y + 4800) / 100;
    const int b = 38 - a + (a / 4);
    const int x1 = 36525 * (y + 4716) / 100;
    const int x2 = 306001 * (m + 1) / 10000;
    // (x1 + x2 + day + b - 1524.5) * 86400000 is an integer, and exact in a double.
    std::int64_t milliseconds = static_cast<std::int64_t>((x1 + x2 + day + b - 1524.5) * 86400000);
    // The seconds as SQLite parses them: the fraction as a double, rounded back to milliseconds.
    const double seconds = second + millisecond / 1000.0;
    milliseconds += hour * 3600000 + minute * 60000 + static_cast<std::int64_t>(seconds * 1000 + 0.5);
    return static_cast<double>(milliseconds) / 86400000.0;
}

}  // namespace corvane::SearchIndex
