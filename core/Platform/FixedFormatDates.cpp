/*
 * Parses dates with ICU against a fixed pattern, independent of the user's locale. Text and
 * pattern are converted to UTF-16, and the result counts only if the entire text matched and the
 * moment fits the system clock. Anything else gives nothing, including a pattern ICU rejects.
 */
#include "Platform/FixedFormatDates.h"

#include <unicode/udat.h>
#include <unicode/ustring.h>

#include <cmath>
#include <memory>

namespace corvane::FixedFormatDates {

namespace {

struct FormatCloser {
    void operator()(UDateFormat* format) const noexcept { udat_close(format); }
};

// Ill-formed UTF-8 becomes U+FFFD, which no pattern matches.
std::u16string utf16(std::string_view utf8)
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8WithSub(nullptr, 0, &length, utf8.data(), static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
    std::u16string result(static_cast<std::size_t>(length), u'\0');
    // The measuring call reports a buffer overflow by design, and ICU functions do nothing when
    // given a failed status, so it is reset.
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(result.data()), length, nullptr, utf8.data(),
        static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
    return U_SUCCESS(status) ? result : std::u16string();
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> parse(std::string_view text, std::string_view pattern)
{
    const std::u16string pattern16 = utf16(pattern);
    const std::u16string text16 = utf16(text);
    UErrorCode status = U_ZERO_ERROR;
    // The POSIX locale fixes month and day names to English. With no time zone given, ICU's
    // default zone applies where the text names none.
    const std::unique_ptr<UDateFormat, FormatCloser> format(udat_open(UDAT_PATTERN, UDAT_PATTERN,
        "en_US_POSIX@calendar=gregorian", nullptr, 0, reinterpret_cast<const UChar*>(pattern16.data()),
        static_cast<int32_t>(pattern16.size()), &status));
    if (U_FAILURE(status) || !format) {
        return std::nullopt;
    }
    // Strict parsing rejects impossible dates such as 30 February instead of rolling them into
    // March.
    udat_setLenient(format.get(), false);
    int32_t position = 0;
    const UDate milliseconds = udat_parse(format.get(), reinterpret_cast<const UChar*>(text16.data()),
        static_cast<int32_t>(text16.size()), &position, &status);
    // The clock counts in nanoseconds and ends in 2262; a later year does not fit.
    const double limit = static_cast<double>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::duration::max()).count());
    // The position test rejects trailing text. The negated comparison also rejects NaN, which a
    // plain "greater or equal" would let through.
    if (U_FAILURE(status) || position != static_cast<int32_t>(text16.size()) || !(std::abs(milliseconds) < limit)) {
        return std::nullopt;
    }
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<double, std::milli>(milliseconds)));
}

}  // namespace corvane::FixedFormatDates
