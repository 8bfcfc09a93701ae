#pragma once

#include <string_view>
#include <vector>

// User-perceived characters and the character classes that text splitting needs.
namespace corvane::TextSegments {

// The extended grapheme clusters of the text, in order; each view borrows from utf8 and lives as
// long as it. Text that is not valid UTF-8 yields one segment per byte, so no byte is lost.
std::vector<std::string_view> graphemes(std::string_view utf8);

// General category letter (L*) or number (Nd, Nl, No).
bool isLetterOrNumber(char32_t scalar);

}  // namespace corvane::TextSegments
