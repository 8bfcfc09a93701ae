#pragma once

#include <chrono>
#include <optional>
#include <string_view>

// Points in time read from text of one fixed layout, such as the dates of mail headers.
namespace corvane::FixedFormatDates {

// `text` read by a Unicode date pattern ("EEE, d MMM yyyy HH:mm:ss Z") with English names
// (locale en_US_POSIX) on the Gregorian calendar, strictly: the whole text must match and no
// field may roll over. A pattern without a zone field reads the time in the process's zone.
// Nothing when the text does not match.
std::optional<std::chrono::system_clock::time_point> parse(std::string_view text, std::string_view pattern);

}  // namespace corvane::FixedFormatDates
