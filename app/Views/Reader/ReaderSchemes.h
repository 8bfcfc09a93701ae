#pragma once

#include <string_view>

namespace corvane::ReaderSchemes {

// The message document itself: it is served through a scheme handler rather than setHtml, which
// refuses documents above 2 MB.
inline constexpr std::string_view messageScheme = "corvane-message";

// Registers the reader's URL schemes ("corvane-cid" for inline parts, and the message document's)
// with the web engine. Must run before the QApplication exists, and only once.
void registerAll();

}  // namespace corvane::ReaderSchemes
