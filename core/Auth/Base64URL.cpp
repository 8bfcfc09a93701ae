/*
 * Both directions go through the standard Base64 coder and only swap the two differing characters
 * and handle the padding around it.
 */
#include "Auth/Base64URL.h"

#include "Coding/Base64.h"

#include <algorithm>

namespace corvane::Base64URL {

std::string encode(std::string_view bytes)
{
    std::string text = Base64::encode(bytes);
    std::replace(text.begin(), text.end(), '+', '-');
    std::replace(text.begin(), text.end(), '/', '_');
    std::erase(text, '=');
    return text;
}

std::optional<std::string> decode(std::string_view text)
{
    std::string standard(text);
    std::replace(standard.begin(), standard.end(), '-', '+');
    std::replace(standard.begin(), standard.end(), '_', '/');
    // Four characters carry three bytes, so a remainder of 2 or 3 can be padded, but one lone
    // character holds only six bits.
    if (standard.size() % 4 == 1) {
        return std::nullopt;
    }
    while (standard.size() % 4 != 0) {
        standard += '=';
    }
    return Base64::decode(standard);
}

}  // namespace corvane::Base64URL
