#pragma once

#include <optional>
#include <string_view>

namespace corvane::SearchIndex {

// The Julian day that SQLite's julianday() gives for a date of the stored form
// "yyyy-MM-dd HH:mm:ss.SSS", equal to the bit, from the same integer milliseconds; none for
// text of any other shape, or fields julianday() would not read. Days past the end of the
// month roll over into the next, as in SQLite.
std::optional<double> julianDayOfStoredDate(std::string_view text);

}  // namespace corvane::SearchIndex
