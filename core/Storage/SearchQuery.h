#pragma once

#include "Platform/CalendarDates.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The search field's text, parsed: free words mixed with key:value filters whose keys are
// English or Swedish (from/från, to/till, subject/ämne, has/har, before/före/innan, after/efter).
// Parsing never fails: a token that is no valid filter is searched as a free word.
struct SearchQuery {
    using TimePoint = std::chrono::system_clock::time_point;

    // The free-text tokens as typed, double quotes included.
    std::vector<std::string> words;
    std::vector<std::string> from;
    std::vector<std::string> to;
    std::vector<std::string> subject;
    bool hasAttachment = false;
    // The start of the day named by the last valid before-filter (excluded from the results).
    std::optional<TimePoint> before;
    // The start of the day named by the last valid after-filter (included in the results).
    std::optional<TimePoint> after;

    // Dates are read as days of the Gregorian calendar in the time zone (an IANA identifier).
    static SearchQuery parse(std::string_view text, std::string_view timeZone = CalendarDates::currentTimeZone());
    // The text split at whitespace outside double quotes; the quotes stay in the tokens, and an
    // unbalanced quote keeps the rest of the text in one token.
    static std::vector<std::string> tokens(std::string_view text);
    // The start of the day named by "year", "year-month" or "year-month-day" (separators "-",
    // "/" and "." freely mixed), years 1970 to 2200; nothing for anything else, and for a day
    // the month lacks.
    static std::optional<TimePoint> day(
        std::string_view value, std::string_view timeZone = CalendarDates::currentTimeZone());

    // Neither words nor filters.
    bool isEmpty() const;
    // The FTS5 match expression of the words and the sender, recipient and subject filters;
    // nothing when none of them holds a letter or digit to match.
    std::optional<std::string> ftsExpression() const;

    friend bool operator==(const SearchQuery&, const SearchQuery&) = default;
};

}  // namespace corvane
