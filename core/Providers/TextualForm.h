#pragma once

#include <optional>
#include <string>
#include <string_view>

// Pieces of the textual form of a provider error, "server(status: 400, reason: Optional("bad"))":
// the form is stored as a queue row's error code, so it must read the same on every run.
namespace corvane::TextualForm {

// The text in double quotes, with quotes, backslashes and control characters escaped
// (\", \', \\, \n, \r, \t, \0, else \u{1B}); ill-formed UTF-8 becomes U+FFFD.
std::string quoted(std::string_view text);
// nil, or Optional("text").
std::string optionalQuoted(const std::optional<std::string>& text);

}  // namespace corvane::TextualForm
