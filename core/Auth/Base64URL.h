#pragma once

#include <optional>
#include <string>
#include <string_view>

// Base64url without padding (RFC 4648 section 5): PKCE values, and Gmail's raw messages.
namespace corvane::Base64URL {

std::string encode(std::string_view bytes);

// Padding is optional. Strict otherwise: nothing for a character outside the base64 alphabets
// (white space included) or a length that leaves one character over.
std::optional<std::string> decode(std::string_view text);

}  // namespace corvane::Base64URL
