#pragma once

#include <string>
#include <string_view>

// Text compared as people expect a filter to compare it: letter case, accents and other
// diacritics, and full- and half-width forms make no difference, and canonically equivalent
// sequences are equal. Independent of the user's locale.
namespace corvane::TextFolding {

// The folded form (NFC); two texts compare equal, or one contains the other, in their folded
// forms. Ill-formed UTF-8 becomes U+FFFD first, so there is always a result.
std::string folded(std::string_view text);

}  // namespace corvane::TextFolding
