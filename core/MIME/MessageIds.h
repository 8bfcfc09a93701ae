#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Message ids as threads and replies compare them: "<left@right>", one pair of angle brackets and
// nothing else. Mailers fold these headers and put comments beside the id (CFWS around msg-id,
// RFC 5322 section 3.6.4), so a header value is read for its ids rather than trimmed. Every
// provider's mapping stores Message-ID, In-Reply-To and References through these functions.
namespace corvane::MessageIds {

// Every id of a header value, in order: each bracketed id with the white space and line breaks
// inside it dropped; comments and quoted phrases outside the brackets skipped; an opening bracket
// that another one follows before it closes starts over there. A value with no bracketed id reads
// as the ids written bare (tokens holding no bracket), each given its brackets.
std::vector<std::string> all(std::string_view value);

// The first id of a Message-ID or In-Reply-To value; nothing when it holds none.
std::optional<std::string> first(std::string_view value);

// A References value as stored: the ids joined by single spaces; nothing when it holds none.
std::optional<std::string> references(std::string_view value);

}  // namespace corvane::MessageIds
