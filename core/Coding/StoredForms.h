#pragma once

#include "CoreModel/Bytes.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The forms values take in the database and in its JSON texts. Nothing here reads the
// process locale or time zone: every form is built and parsed by hand in UTC.
namespace corvane::StoredForms {

using TimePoint = std::chrono::system_clock::time_point;

// "yyyy-MM-dd HH:mm:ss.SSS" in UTC, truncated to the millisecond, digits always padded.
std::string formatDate(TimePoint time);

// The stored form and the shorter ones SQLite's date functions accept: "yyyy-MM-dd",
// then optionally " " or "T", "HH:mm", ":ss", ".fraction" (any number of digits), and a
// "Z" or "+HH:mm"/"-HH:mm" suffix. Without a suffix the time is UTC. Days past the end of
// the month roll over into the next, as in SQLite. Nothing when the text is no such form or
// lies outside the clock's range.
std::optional<TimePoint> parseDate(std::string_view text);

// Seconds since 1970-01-01 UTC, the numeric stored form. A fractional value keeps
// microseconds, which a double holds exactly for any date the clock can represent.
std::optional<TimePoint> dateFromSeconds(std::int64_t seconds);
std::optional<TimePoint> dateFromSeconds(double seconds);

// Milliseconds since 1970-01-01 UTC, the form of dates inside JSON (floored).
std::int64_t millisecondsSince1970(TimePoint time);
std::optional<TimePoint> dateFromMilliseconds(std::int64_t milliseconds);
std::optional<TimePoint> dateFromMilliseconds(double milliseconds);

// Seconds since 2001-01-01 00:00:00 UTC with their fraction, the form of dates inside the
// queue's payloads. Kept to the microsecond, which a double holds exactly within about 285
// years of that date; nothing when the value is not finite or the date lies further out.
double secondsSinceReferenceDate(TimePoint time);
std::optional<TimePoint> dateFromReferenceSeconds(double seconds);

// Standard alphabet with padding; decoding refuses anything else.
std::string base64Encoded(const Bytes& bytes);
std::optional<Bytes> base64Decoded(std::string_view text);

// Compact, members sorted by name. Throws JsonCodingError when the value holds a non-finite
// number (JSON has no form for it) or a string that is not UTF-8.
std::string writeJson(const nlohmann::json& value);
// Throws JsonCodingError when the text does not parse, which includes numbers too large
// for a double.
nlohmann::json readJson(std::string_view text);

}  // namespace corvane::StoredForms
