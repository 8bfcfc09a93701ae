#include "Storage/SearchJulianDay.h"

#include "Platform/Ascii.h"

#include <cstring>

namespace corvane::SearchIndex {

namespace {

constexpr std::size_t dayLength = 10;

// The milliseconds from the Julian epoch to the day's midnight, as SQLite's computeJD has them
// (Meeus, page 61, in its integer steps); none for fields julianday() would not read.
std::optional<std::int64_t> midnightOf(std::string_view text)
{
    if (text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    const int year = Ascii::decimalValue(text, 0, 4);
    int month = Ascii::decimalValue(text, 5, 2);
    const int day = Ascii::decimalValue(text, 8, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31) {
        return std::nullopt;
    }
    int y = year;
    if (month <= 2) {
        --y;
        month += 12;
    }
    const int a = (y + 4800) / 100;
    const int b = 38 - a + (a / 4);
    const int x1 = 36525 * (y + 4716) / 100;
    const int x2 = 306001 * (month + 1) / 10000;
    // (x1 + x2 + day + b - 1524.5) * 86400000 is an integer, and exact in a double.
    return static_cast<std::int64_t>((x1 + x2 + day + b - 1524.5) * 86400000);
}

// The milliseconds of the time of day; none for fields julianday() would not read.
std::optional<std::int64_t> timeOf(std::string_view text)
{
    if (text[10] != ' ' || text[13] != ':' || text[16] != ':' || text[19] != '.') {
        return std::nullopt;
    }
    const int hour = Ascii::decimalValue(text, 11, 2);
    const int minute = Ascii::decimalValue(text, 14, 2);
    const int second = Ascii::decimalValue(text, 17, 2);
    const int millisecond = Ascii::decimalValue(text, 20, 3);
    // The ranges SQLite reads: an hour of 24 is the next day's midnight.
    if (hour < 0 || hour > 24 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0) {
        return std::nullopt;
    }
    // The seconds as SQLite parses them: the fraction as a double, rounded back to milliseconds.
    const double seconds = second + millisecond / 1000.0;
    return hour * 3600000 + minute * 60000 + static_cast<std::int64_t>(seconds * 1000 + 0.5);
}

constexpr bool ofStoredShape(std::string_view text)
{
    // yyyy-MM-dd HH:mm:ss.SSS
    return text.size() == 23;
}

}  // namespace

std::optional<double> julianDayOfStoredDate(std::string_view text)
{
    return StoredDateReader().julianDay(text);
}

std::optional<double> StoredDateReader::julianDay(std::string_view text)
{
    if (!ofStoredShape(text)) {
        return std::nullopt;
    }
    if (!known_ || std::memcmp(day_, text.data(), dayLength) != 0) {
        const std::optional<std::int64_t> midnight = midnightOf(text);
        if (!midnight) {
            return std::nullopt;
        }
        std::memcpy(day_, text.data(), dayLength);
        midnight_ = *midnight;
        known_ = true;
    }
    const std::optional<std::int64_t> time = timeOf(text);
    if (!time) {
        return std::nullopt;
    }
    return static_cast<double>(midnight_ + *time) / 86400000.0;
}

}  // namespace corvane::SearchIndex
