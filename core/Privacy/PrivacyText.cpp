/*
 * Strips, shortens, trims and searches UTF-8 text. Where it pays, a pure ASCII text takes a path
 * that works on bytes, and other text is decoded through Unicode. The functions are independent of
 * one another and keep no state.
 */
#include "Privacy/PrivacyText.h"

#include "Platform/Ascii.h"
#include "Platform/Unicode.h"

#include <algorithm>

namespace corvane::PrivacyText {

std::string withoutControlOrFormat(std::string_view utf8)
{
    if (Ascii::isAscii(utf8)) {
        // Most text holds none: it is copied whole and left as it is.
        std::string result(utf8);
        // Characters are removed without a substitute, so words on two lines are joined: "pay", a
        // line break and "pal" become "paypal".
        std::erase_if(result, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
        return result;
    }
    std::u32string scalars = Unicode::scalars(utf8);
    std::erase_if(scalars, [](char32_t scalar) { return Unicode::isControlOrFormat(scalar); });
    return Unicode::utf8(scalars);
}

std::string withoutReplacementFloods(std::string utf8)
{
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";
    static constexpr int keptRun = 3;
    if (utf8.find('\0') == std::string::npos && utf8.find(replacement) == std::string::npos) {
        return utf8;
    }
    std::string result;
    result.reserve(utf8.size());
    // The replacements of the run being read; NULs inside a run do not end it.
    int run = 0;
    // Writes the pending run and resets it: three replacements stay three, four become one. With
    // no run pending it writes nothing, so it can be called before each ordinary byte.
    const auto endRun = [&] {
        const int written = run > keptRun ? 1 : run;
        for (int index = 0; index < written; ++index) {
            result += replacement;
        }
        run = 0;
    };
    std::size_t index = 0;
    while (index < utf8.size()) {
        // NULs are dropped without touching `run`, so two replacements, a NUL and two more count
        // as a run of four.
        if (utf8[index] == '\0') {
            ++index;
        } else if (utf8.compare(index, replacement.size(), replacement) == 0) {
            ++run;
            index += replacement.size();
        } else {
            endRun();
            result.push_back(utf8[index]);
            ++index;
        }
    }
    // A text may end inside a run, which would be lost without this call.
    endRun();
    return result;
}

std::string trimmed(std::string_view utf8)
{
    if (Ascii::isAscii(utf8)) {
        while (!utf8.empty() && isAsciiSpace(utf8.front())) {
            utf8.remove_prefix(1);
        }
        while (!utf8.empty() && isAsciiSpace(utf8.back())) {
            utf8.remove_suffix(1);
        }
        return std::string(utf8);
    }
    return Unicode::trimmed(utf8);
}

std::size_t findIgnoringCase(std::string_view text, std::string_view needle, std::size_t from)
{
    if (needle.empty()) {
        // An empty needle matches at `from` itself, the end of the text included; this also keeps
        // front() below from reading an empty view.
        return from <= text.size() ? from : std::string_view::npos;
    }
    const char first = needle.front();
    // Only the first letter needs both cases, to find candidates quickly; startsWithIgnoringCase
    // compares the whole needle at each one.
    const char firstUpper = first >= 'a' && first <= 'z' ? static_cast<char>(first - 'a' + 'A') : first;
    for (std::size_t index = Ascii::findEither(text, from, first, firstUpper);
         index != std::string_view::npos && index + needle.size() <= text.size();
         index = Ascii::findEither(text, index + 1, first, firstUpper)) {
        if (startsWithIgnoringCase(text.substr(index), needle)) {
            return index;
        }
    }
    return std::string_view::npos;
}

}  // namespace corvane::PrivacyText
