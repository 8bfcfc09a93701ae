#pragma once

#include <optional>
#include <string>
#include <string_view>

// Base64 with the standard alphabet and "=" padding.
namespace corvane::Base64 {

std::string encode(std::string_view bytes);

// Strict: a multiple of four symbols of the standard alphabet, "=" only as the last one or two,
// nothing else (no white space, no line breaks). Nothing for any other text.
std::optional<std::string> decode(std::string_view text);

// The value 0 to 63 of one symbol of an alphabet that shares the standard one's first 62
// symbols and ends in `symbol62` and `symbol63` ("+" and "/" here, "+" and "," in IMAP's
// modified UTF-7); -1 for any other character.
int sextet(char c, char symbol62 = '+', char symbol63 = '/');

}  // namespace corvane::Base64
