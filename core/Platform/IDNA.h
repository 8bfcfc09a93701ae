#pragma once

#include <optional>
#include <string>
#include <string_view>

// Internationalised domain names as web browsers read them (UTS #46 processing as the URL
// standard asks for: non-transitional, bidi and joiner rules checked, hyphen and DNS length
// rules not).
namespace corvane::IDNA {

// The ASCII form of a domain given in UTF-8: lower case, each non-ASCII label as "xn--"
// punycode, full-width and ideographic dots read as dots. Nothing when the name is not valid
// (a browser refuses to open it), or when the text is not UTF-8.
std::optional<std::string> toASCII(std::string_view domain);

}  // namespace corvane::IDNA
