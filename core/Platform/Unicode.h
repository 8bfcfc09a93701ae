#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::Unicode {

bool isValidUtf8(std::string_view bytes);

// The Unicode scalars of UTF-8 text. Each ill-formed sequence becomes U+FFFD, as text decoders
// do, so outside bytes never stop a caller that must always produce text.
std::u32string scalars(std::string_view utf8);
// UTF-8 of the scalars; a surrogate or a value beyond U+10FFFF becomes U+FFFD.
std::string utf8(std::u32string_view scalars);

// Full Unicode default lower-casing (Ä to ä, İ to i̇), independent of the user's locale.
// Nothing when the input is not valid UTF-8.
std::optional<std::string> lowercased(std::string_view utf8);
// The same for text from outside that may not be UTF-8: each ill-formed sequence becomes U+FFFD
// first, so there is always text.
std::string lowercasedRepairing(std::string_view text);
// Full Unicode default upper-casing (ß to SS), independent of the user's locale. Nothing when
// the input is not valid UTF-8.
std::optional<std::string> uppercased(std::string_view utf8);
// lowercased(), and for text that is not valid UTF-8 the ASCII lower case, so that its ASCII
// letters still compare without regard to case. ASCII text takes a shortcut to the same result.
std::string lowercasedOrAscii(std::string_view text);

// Full Unicode default case folding (ß to ss), independent of the user's locale: the form in
// which texts are compared without regard to case. Nothing when the input is not valid UTF-8.
std::optional<std::string> caseFolded(std::string_view utf8);

// The form in which texts compare without regard to case, diacritics and width: full case
// folding, combining marks removed after canonical decomposition (é to e), and full-width and
// half-width forms as their ordinary ones (Ａ to a, ｶ to カ); recomposed (NFC), independent of the
// user's locale. Ill-formed sequences become U+FFFD, so there is always text.
std::string searchFolded(std::string_view text);

// Normalization Forms C and D. Nothing when the input is not valid UTF-8.
std::optional<std::string> nfc(std::string_view utf8);
std::optional<std::string> nfd(std::string_view utf8);

// The number of user-perceived characters (extended grapheme clusters): a letter with its
// combining marks, a flag or an emoji sequence joined with U+200D each count once.
// Nothing when the input is not valid UTF-8.
std::optional<std::size_t> graphemeCount(std::string_view utf8);

// Space separators (Zs), line and paragraph separators, tab, U+000A to U+000D and U+0085.
bool isWhitespaceOrNewline(char32_t scalar);
// The text without white space and line ends (as isWhitespaceOrNewline) at either end; invalid
// UTF-8 becomes U+FFFD on the way.
std::string trimmed(std::string_view utf8);
// The text without space separators (Zs) and tabs at either end; line breaks stay.
std::string trimmedSpacesAndTabs(std::string_view utf8);
// General category Cc (control) or Cf (format: zero-width spaces and joiners, bidi marks …).
bool isControlOrFormat(char32_t scalar);
// General category letter (L*).
bool isLetter(char32_t scalar);
// Letters, marks and numbers (L*, M*, N*): the characters of words in any script.
bool isAlphanumeric(char32_t scalar);

}  // namespace corvane::Unicode
