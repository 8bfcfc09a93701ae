#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::Unicode {

bool isValidUtf8(std::string_view bytes);

// Full Unicode default lower-casing (Ä to ä, İ to i̇), independent of the user's locale.
// Nothing when the input is not valid UTF-8.
std::optional<std::string> lowercased(std::string_view utf8);

}  // namespace corvane::Unicode
