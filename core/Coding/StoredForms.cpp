/*
 * Converts points in time, bytes and JSON values to and from the forms they are stored in. The
 * date readers end in timePoint(), the one place that checks whether the clock can hold the
 * result: parseDate() and whole seconds call it directly, counts of milliseconds or microseconds
 * pass through fromUnits(), and fractional numbers are first rounded to microseconds. Unreadable
 * or out-of-range dates and bad base64 give an empty optional, while the JSON functions throw
 * JsonCodingError. Writing a time rounds towards the past, before 1970 as well as after.
 */
#include "Coding/StoredForms.h"

#include "Coding/Base64.h"

#include "Coding/JsonCodingError.h"

#include <array>
#include <cmath>
#include <vector>

namespace corvane::StoredForms {

using namespace std::chrono;

namespace {

constexpr std::int64_t nanosecondsPerSecond = 1'000'000'000;

// Whole seconds that a TimePoint can hold with any sub-second part added.
constexpr std::int64_t maximumSeconds = duration_cast<seconds>(TimePoint::duration::max()).count() - 1;
constexpr std::int64_t minimumSeconds = duration_cast<seconds>(TimePoint::duration::min()).count() + 1;

std::optional<TimePoint> timePoint(std::int64_t seconds, std::int64_t nanoseconds)
{
    // The check must come before the sum, since converting an extreme count of seconds to
    // nanoseconds could overflow. Callers pass nanoseconds from 0 to 999'999'999, which the
    // one-second margin in the limits leaves room for.
    if (seconds < minimumSeconds || seconds > maximumSeconds) {
        return std::nullopt;
    }
    const auto sinceEpoch = std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanoseconds);
    return TimePoint(duration_cast<TimePoint::duration>(sinceEpoch));
}

// Splits a count of units into whole seconds and nanoseconds, rounding towards the past.
std::optional<TimePoint> fromUnits(std::int64_t count, std::int64_t unitsPerSecond)
{
    // Division truncates towards zero, so a negative remainder borrows a second: -1500 ms gives -1
    // and -500, which become -2 s and 500 ms.
    std::int64_t seconds = count / unitsPerSecond;
    std::int64_t remainder = count % unitsPerSecond;
    if (remainder < 0) {
        --seconds;
        remainder += unitsPerSecond;
    }
    // unitsPerSecond must divide a billion evenly, as 1000 and 1'000'000 do, or the factor would
    // be truncated.
    return timePoint(seconds, remainder * (nanosecondsPerSecond / unitsPerSecond));
}

// Expects a value of zero or more. The width is a minimum: 7 in width 2 gives "07", and a longer
// number is written in full.
void appendPadded(std::string& text, long long value, int width)
{
    std::array<char, 24> digits{};
    int count = 0;
    // Collects the digits last first, and the loop below writes them in reverse. Testing at the
    // end gives zero its one digit.
    do {
        digits[static_cast<size_t>(count++)] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int pad = count; pad < width; ++pad) {
        text += '0';
    }
    while (count > 0) {
        text += digits[static_cast<size_t>(--count)];
    }
}

// Reads a date text from left to right; every read consumes only on success.
class Reader {
public:
    explicit Reader(std::string_view text)
        : text_(text)
    {
    }

    bool atEnd() const { return position_ == text_.size(); }
    bool next(char c) const { return !atEnd() && text_[position_] == c; }

    bool take(char c)
    {
        if (!next(c)) {
            return false;
        }
        ++position_;
        return true;
    }

    bool digits(size_t count, int& value)
    {
        // position_ never passes the end, so the subtraction cannot wrap. On failure neither the
        // position nor `value` changes.
        if (text_.size() - position_ < count) {
            return false;
        }
        int result = 0;
        for (size_t i = 0; i < count; ++i) {
            const char c = text_[position_ + i];
            if (c < '0' || c > '9') {
                return false;
            }
            result = result * 10 + (c - '0');
        }
        position_ += count;
        value = result;
        return true;
    }

    // Digits after a decimal point as nanoseconds; digits past the ninth are dropped.
    bool fraction(std::int64_t& nanoseconds)
    {
        std::int64_t result = 0;
        std::int64_t scale = nanosecondsPerSecond;
        const size_t start = position_;
        while (!atEnd() && text_[position_] >= '0' && text_[position_] <= '9') {
            // "25" adds 2 * 100'000'000 and 5 * 10'000'000, so 250'000'000 ns. After nine digits
            // scale is 1, and further digits are consumed without being added.
            if (scale > 1) {
                scale /= 10;
                result += (text_[position_] - '0') * scale;
            }
            ++position_;
        }
        nanoseconds = result;
        // False when no digit followed the point, which makes parseDate() refuse "12:00:00.".
        return position_ > start;
    }

private:
    std::string_view text_;
    size_t position_ = 0;
};

// Seconds east of UTC from a "Z" or "+HH:mm"/"-HH:mm" suffix; SQLite's limits.
bool readZone(Reader& reader, std::int64_t& offset)
{
    if (reader.take('Z') || reader.take('z')) {
        offset = 0;
        return true;
    }
    int sign = 0;
    if (reader.take('+')) {
        sign = 1;
    } else if (reader.take('-')) {
        sign = -1;
    } else {
        // A missing suffix is valid and leaves the caller's offset as it was. Any other character
        // stays unread for parseDate()'s end check to refuse.
        return true;
    }
    int hours = 0;
    int minutes = 0;
    if (!reader.digits(2, hours) || !reader.take(':') || !reader.digits(2, minutes) || hours > 14 || minutes > 59) {
        return false;
    }
    // "-05:30" gives -(5 * 3600 + 30 * 60) = -19'800.
    offset = sign * (hours * 3600 + minutes * 60);
    return true;
}

// Iterative, so a deeply nested value cannot exhaust the stack.
bool allNumbersFinite(const nlohmann::json& root)
{
    // Holds pointers into `root`, which must therefore stay unchanged during the walk. Iterating
    // an object visits its member values.
    std::vector<const nlohmann::json*> pending{&root};
    while (!pending.empty()) {
        const nlohmann::json* value = pending.back();
        pending.pop_back();
        if (value->is_number_float() && !std::isfinite(value->get<double>())) {
            return false;
        }
        if (value->is_structured()) {
            for (const auto& element : *value) {
                pending.push_back(&element);
            }
        }
    }
    return true;
}

}  // namespace

std::string formatDate(TimePoint time)
{
    // floor keeps withinDay between 0 and 86'399'999 for times before 1970 too: one millisecond
    // before the epoch falls on 1969-12-31 with 86'399'999 and prints as 23:59:59.999. Truncation
    // would give a negative remainder there.
    const auto instant = floor<milliseconds>(time);
    const auto dayStart = floor<days>(instant);
    const year_month_day date{dayStart};
    const std::int64_t withinDay = (instant - dayStart).count();

    std::string text;
    text.reserve(23);
    appendPadded(text, static_cast<int>(date.year()), 4);
    text += '-';
    appendPadded(text, static_cast<unsigned>(date.month()), 2);
    text += '-';
    appendPadded(text, static_cast<unsigned>(date.day()), 2);
    text += ' ';
    appendPadded(text, withinDay / 3'600'000, 2);
    text += ':';
    appendPadded(text, withinDay / 60'000 % 60, 2);
    text += ':';
    appendPadded(text, withinDay / 1000 % 60, 2);
    text += '.';
    appendPadded(text, withinDay % 1000, 3);
    return text;
}

std::optional<TimePoint> parseDate(std::string_view text)
{
    Reader reader(text);
    int yearValue = 0;
    int monthValue = 0;
    int dayValue = 0;
    if (!reader.digits(4, yearValue) || !reader.take('-') || !reader.digits(2, monthValue) || !reader.take('-')
        || !reader.digits(2, dayValue)) {
        return std::nullopt;
    }
    if (monthValue < 1 || monthValue > 12 || dayValue < 1 || dayValue > 31) {
        return std::nullopt;
    }
    int hours = 0;
    int minutes = 0;
    int secondsValue = 0;
    std::int64_t nanoseconds = 0;
    std::int64_t offset = 0;
    // The time is optional, as are its seconds and fraction. A zone is read after a time and
    // nowhere else, so a bare date with "Z" is left with an unread character and refused.
    if (reader.take(' ') || reader.take('T')) {
        if (!reader.digits(2, hours) || !reader.take(':') || !reader.digits(2, minutes)) {
            return std::nullopt;
        }
        if (reader.take(':')) {
            if (!reader.digits(2, secondsValue)) {
                return std::nullopt;
            }
            if (reader.take('.') && !reader.fraction(nanoseconds)) {
                return std::nullopt;
            }
        }
        // Hour 24 is let through and carries into the next day in the sum below, so "24:00" is the
        // following midnight.
        if (hours > 24 || minutes > 59 || secondsValue > 59 || !readZone(reader, offset)) {
            return std::nullopt;
        }
    }
    if (!reader.atEnd()) {
        return std::nullopt;
    }
    // Counting days from the first of the month lets a day past its end run on: "2023-02-30" is
    // February 1 plus 29 days, which is March 2.
    const sys_days firstOfMonth{year{yearValue} / month{static_cast<unsigned>(monthValue)} / day{1}};
    const std::int64_t dayNumber = firstOfMonth.time_since_epoch().count() + dayValue - 1;
    // The offset is east of UTC, so it is subtracted: 12:00+02:00 is 10:00 UTC.
    const std::int64_t seconds = dayNumber * 86'400 + hours * 3600 + minutes * 60 + secondsValue - offset;
    return timePoint(seconds, nanoseconds);
}

std::optional<TimePoint> dateFromSeconds(std::int64_t seconds)
{
    return timePoint(seconds, 0);
}

std::optional<TimePoint> dateFromSeconds(double seconds)
{
    // Must precede llround, whose result is unspecified for NaN and for values outside its range.
    if (!std::isfinite(seconds) || seconds < static_cast<double>(minimumSeconds)
        || seconds > static_cast<double>(maximumSeconds)) {
        return std::nullopt;
    }
    // Rounding restores decimals that a double holds inexactly, so 1700000000.123 becomes exactly
    // 123'000 microseconds past the second.
    return fromUnits(std::llround(seconds * 1e6), 1'000'000);
}

std::int64_t millisecondsSince1970(TimePoint time)
{
    return floor<milliseconds>(time).time_since_epoch().count();
}

std::optional<TimePoint> dateFromMilliseconds(std::int64_t milliseconds)
{
    return fromUnits(milliseconds, 1000);
}

std::optional<TimePoint> dateFromMilliseconds(double milliseconds)
{
    if (!std::isfinite(milliseconds)) {
        return std::nullopt;
    }
    // Fractions of a millisecond survive down to the microsecond; the range check is left to
    // dateFromSeconds().
    return dateFromSeconds(milliseconds / 1000);
}

// 2001-01-01 00:00:00 UTC in seconds since 1970.
constexpr std::int64_t referenceDateSeconds = 978'307'200;
// Keeps microsecond counts below 2^53, where a double still holds every one of them.
constexpr double referenceSecondsLimit = 9e9;

double secondsSinceReferenceDate(TimePoint time)
{
    // Subtracts while still in whole microseconds, so the double receives the smaller count since
    // 2001 and no fraction is lost to the shift.
    const std::int64_t micros = floor<microseconds>(time).time_since_epoch().count() - referenceDateSeconds * 1'000'000;
    return static_cast<double>(micros) / 1e6;
}

std::optional<TimePoint> dateFromReferenceSeconds(double seconds)
{
    if (!std::isfinite(seconds) || std::abs(seconds) > referenceSecondsLimit) {
        return std::nullopt;
    }
    // 0.5 becomes 500'000 and then 978'307'200'500'000 microseconds since 1970. A value within the
    // limit can still come back empty if the clock cannot hold the date.
    return fromUnits(std::llround(seconds * 1e6) + referenceDateSeconds * 1'000'000, 1'000'000);
}

std::string base64Encoded(const Bytes& bytes)
{
    return Base64::encode(asStringView(bytes));
}

std::optional<Bytes> base64Decoded(std::string_view text)
{
    const auto decoded = Base64::decode(text);
    if (!decoded) {
        return std::nullopt;
    }
    return toBytes(*decoded);
}

std::string writeJson(const nlohmann::json& value)
{
    // dump() would write infinity or NaN as null without an error, so the whole value is searched
    // first.
    if (!allNumbersFinite(value)) {
        throw JsonCodingError(JsonCodingError::Reason::nonFiniteNumber, "a JSON value holds a non-finite number");
    }
    try {
        // nlohmann's objects are ordered maps, so dump() writes members sorted by name.
        return value.dump();
    } catch (const nlohmann::json::type_error&) {
        // By default dump() throws type_error on a string that is not valid UTF-8; other
        // exceptions pass through unchanged.
        throw JsonCodingError(JsonCodingError::Reason::invalidUtf8, "a JSON string is not valid UTF-8");
    }
}

nlohmann::json readJson(std::string_view text)
{
    // The final false makes a syntax error yield a discarded value instead of nlohmann's own
    // exception, so callers deal with JsonCodingError.
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        throw JsonCodingError(JsonCodingError::Reason::malformedText, "the text is not JSON");
    }
    return value;
}

}  // namespace corvane::StoredForms
