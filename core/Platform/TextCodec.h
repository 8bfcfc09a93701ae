#pragma once

#include <optional>
#include <string>
#include <string_view>

// Character-set conversion for message text, over ICU's converters.
namespace corvane::TextCodec {

// The bytes decoded from the named character set (an IANA name or alias the converter knows,
// matched as the converter matches names) as UTF-8. Nothing when the name is unknown or the
// bytes are not valid in that character set: nothing is ever replaced by U+FFFD.
std::optional<std::string> decode(std::string_view bytes, std::string_view charsetName);

}  // namespace corvane::TextCodec
