#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Byte-level scanning shared by the header, address and HTML text functions. Everything they
// look for is ASCII apart from white space, so they walk UTF-8 bytes and never split a
// character they keep.
namespace corvane::MIME::TextScan {

// Byte length of the white-space character at the start of `text`, or 0. Horizontal white
// space is the Unicode space separators and tab; `lineBreaks` adds LF, VT, FF, CR, NEL, LS and
// PS (together the White_Space property).
std::size_t whitespaceLength(std::string_view text, bool lineBreaks);

// Borrows from `text`: the text without such white space at either end.
std::string_view trimmed(std::string_view text, bool lineBreaks);

bool isBlank(std::string_view text);

// `lowerPrefix` is lower-case ASCII.
bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view lowerPrefix);

}  // namespace corvane::MIME::TextScan
