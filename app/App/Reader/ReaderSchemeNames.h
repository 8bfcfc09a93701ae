#pragma once

#include <string_view>

namespace corvane::ReaderSchemes {

// The message document itself: it is served through a scheme handler rather than setHtml, which
// refuses documents above 2 MB. (Inline parts have HTMLSanitizer::cidScheme.)
inline constexpr std::string_view messageScheme = "corvane-message";

}  // namespace corvane::ReaderSchemes
