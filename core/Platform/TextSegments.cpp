/*
 * Splits UTF-8 text into user-perceived characters and tests code points for being letters or
 * numbers. graphemes tries a plain byte scan first and opens an ICU break iterator only once a
 * non-ASCII byte turns up. The segments are views into the caller's text, so nothing is copied.
 */
#include "Platform/TextSegments.h"

#include "Platform/Unicode.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <memory>
#include <optional>

namespace corvane::TextSegments {

namespace {

struct BreakIteratorCloser {
    void operator()(UBreakIterator* iterator) const noexcept { ubrk_close(iterator); }
};

struct TextCloser {
    void operator()(UText* text) const noexcept { utext_close(text); }
};

// Last resort when the text is not valid UTF-8 or ICU fails; in the latter case even a valid
// multi-byte character is split into its bytes.
std::vector<std::string_view> bytewise(std::string_view text)
{
    std::vector<std::string_view> segments;
    for (std::size_t index = 0; index < text.size(); ++index) {
        segments.push_back(text.substr(index, 1));
    }
    return segments;
}

// ASCII holds no extending or joining characters, so each byte is a character of its own but
// CR LF, which is one; telling so costs far less than opening a break iterator.
std::optional<std::vector<std::string_view>> asciiGraphemes(std::string_view text)
{
    std::vector<std::string_view> segments;
    for (std::size_t index = 0; index < text.size(); ++index) {
        // The segments gathered so far are dropped, and the caller starts again from the first
        // byte.
        if (static_cast<unsigned char>(text[index]) >= 0x80) {
            return std::nullopt;
        }
        const bool crlf = text[index] == '\r' && index + 1 < text.size() && text[index + 1] == '\n';
        segments.push_back(text.substr(index, crlf ? 2 : 1));
        // Steps over the LF, as the loop itself steps over the CR: "a\r\nb" gives "a", "\r\n" and
        // "b".
        index += crlf ? 1 : 0;
    }
    return segments;
}

}  // namespace

std::vector<std::string_view> graphemes(std::string_view utf8)
{
    std::vector<std::string_view> segments;
    if (utf8.empty()) {
        return segments;
    }
    if (auto ascii = asciiGraphemes(utf8)) {
        return std::move(*ascii);
    }
    if (!Unicode::isValidUtf8(utf8)) {
        return bytewise(utf8);
    }
    UErrorCode status = U_ZERO_ERROR;
    // ICU calls do nothing once status holds a failure, so one check after ubrk_open covers both.
    // The iterator is declared second and thus closed before the text it reads.
    std::unique_ptr<UText, TextCloser> text(
        utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status));
    std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
    if (U_FAILURE(status)) {
        return bytewise(utf8);
    }
    ubrk_setUText(iterator.get(), text.get(), &status);
    if (U_FAILURE(status)) {
        return bytewise(utf8);
    }
    // Over UTF-8 text, the iterator's boundaries are byte offsets.
    std::int32_t start = ubrk_first(iterator.get());
    // Each boundary ends one segment and starts the next: "aé" has boundaries 0, 1 and 3, giving
    // segments of one and two bytes.
    for (std::int32_t end = ubrk_next(iterator.get()); end != UBRK_DONE; end = ubrk_next(iterator.get())) {
        segments.push_back(utf8.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
        start = end;
    }
    return segments;
}

bool isLetterOrNumber(char32_t scalar)
{
    // The mask has just the bit of the scalar's own category set; a value above U+10FFFF counts as
    // unassigned and gives false.
    const auto category = U_GET_GC_MASK(static_cast<UChar32>(scalar));
    return (category & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

}  // namespace corvane::TextSegments
