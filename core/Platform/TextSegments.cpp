#include "Platform/TextSegments.h"

#include "Platform/Unicode.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <memory>

namespace corvane::TextSegments {

namespace {

struct BreakIteratorCloser {
    void operator()(UBreakIterator* iterator) const noexcept { ubrk_close(iterator); }
};

struct TextCloser {
    void operator()(UText* text) const noexcept { utext_close(text); }
};

std::vector<std::string_view> bytewise(std::string_view text)
{
    std::vector<std::string_view> segments;
    for (std::size_t index = 0; index < text.size(); ++index) {
        segments.push_back(text.substr(index, 1));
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
    if (!Unicode::isValidUtf8(utf8)) {
        return bytewise(utf8);
    }
    UErrorCode status = U_ZERO_ERROR;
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
    for (std::int32_t end = ubrk_next(iterator.get()); end != UBRK_DONE; end = ubrk_next(iterator.get())) {
        segments.push_back(utf8.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
        start = end;
    }
    return segments;
}

bool isLetterOrNumber(char32_t scalar)
{
    const auto category = U_GET_GC_MASK(static_cast<UChar32>(scalar));
    return (category & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

}  // namespace corvane::TextSegments
