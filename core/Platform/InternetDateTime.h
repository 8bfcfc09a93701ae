#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// Internet date-times (RFC 3339, the ISO 8601 profile of REST APIs): "2025-03-01T08:00:00Z",
// "2025-03-01T09:00:00.1234567+01:00". Built and read by hand, without the process's locale or zone.
namespace corvane::InternetDateTime {

// In UTC, to the second (the fraction dropped), with the zone letter Z.
std::string format(std::chrono::system_clock::time_point time);

// Full date with dashes, "T", full time with colons, an optional fraction of any number of
// digits (kept to the nanosecond), then "Z" or a signed "HH:MM" offset. Nothing for any other
// text, for a field out of range (30 February, hour 24) or a date the clock cannot hold.
std::optional<std::chrono::system_clock::time_point> parse(std::string_view text);

}  // namespace corvane::InternetDateTime
