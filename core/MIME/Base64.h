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

}  // namespace corvane::Base64
