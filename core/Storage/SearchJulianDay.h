#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace corvane::SearchIndex {

// The Julian day that SQLite's julianday() gives for a date of the stored form
// "yyyy-MM-dd HH:mm:ss.SSS", equal to the bit, from the same integer milliseconds; none for
// text of any other shape, or fields julianday() would not read. Days past the end of the
// month roll over into the next, as in SQLite.
std::optional<double> julianDayOfStoredDate(std::string_view text);

// julianDayOfStoredDate for dates read one after another, as along the walk, where most share
// their day with the one before: the day's part is computed once for each run of them.
class StoredDateReader {
public:
    std::optional<double> julianDay(std::string_view text);

private:
    // The date part "yyyy-MM-dd" last read and the milliseconds of its midnight.
    char day_[10] = {};
    std::int64_t midnight_ = 0;
    bool known_ = false;
};

}  // namespace corvane::SearchIndex
