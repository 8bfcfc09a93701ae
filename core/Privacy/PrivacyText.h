#pragma once

#include "Platform/Ascii.h"

#include <cstddef>
#include <string>
#include <string_view>

// Small text operations shared by the sanitiser, the link checker and the tracker detector. All
// run in time linear in their input.
namespace corvane::PrivacyText {

inline bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The text without Unicode control and format characters (line breaks, tabs, zero-width and
// direction marks).
std::string withoutControlOrFormat(std::string_view utf8);
// The text without NUL characters and with every run of more than three U+FFFD (what NULs and
// undecodable bytes become) shortened to one: such a run carries no text, and a long one costs
// the layout of the reader and of a printed page far more than its length.
// A text with neither is handed back as it came, without a copy.
std::string withoutReplacementFloods(std::string utf8);
// Without white space and line breaks at either end.
std::string trimmed(std::string_view utf8);
// `prefix` is lower-case ASCII.
inline bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t index = 0; index < prefix.size(); ++index) {
        if (Ascii::toLower(text[index]) != prefix[index]) {
            return false;
        }
    }
    return true;
}
// Position of the first case-insensitive occurrence of a lower-case ASCII needle at or after
// `from`, or npos.
std::size_t findIgnoringCase(std::string_view text, std::string_view needle, std::size_t from = 0);

}  // namespace corvane::PrivacyText
