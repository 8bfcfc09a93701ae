#pragma once

#include <optional>
#include <string>
#include <string_view>

// Free text typed into the search field, as an FTS5 match expression.
namespace corvane::FTSQuery {

// Every whitespace-separated piece becomes one quoted FTS5 string, so whatever the user types
// (AND, OR, NEAR, parentheses, colons, carets, quotes) stays text and never acts as query syntax.
// All pieces must match; the last one also matches as the beginning of a word. Nothing when the
// text holds no word at all (empty, whitespace, or punctuation and quotes only).
std::optional<std::string> make(std::string_view text);

}  // namespace corvane::FTSQuery
