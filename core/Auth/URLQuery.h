#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Query strings of the OAuth URLs: written for the browser, read back from the redirect.
namespace corvane::URLQuery {

// "name=value" items joined with "&", in the order given. What a query may not hold is
// percent-encoded, and so are "&", "=", "+" and "#", which would change the items' meaning
// ("+" reads as a space to many servers); ":", "/", "?" and "@" stay as they are.
std::string build(const std::vector<std::pair<std::string, std::string>>& items);

// A path segment with everything but the unreserved characters percent-encoded.
std::string escapedPathSegment(std::string_view segment);

// The segments joined by "/", each escaped as one segment, so that an id holding "/" or "?"
// stays one segment. Nothing when a segment is empty, "." or "..", which would name another
// resource than the id it stands for.
std::optional<std::string> escapedPath(std::initializer_list<std::string_view> segments);

// The decoded items of the URL's query (between "?" and "#"), in order; an item without "=" has
// no value. Empty when there is no query, or when an escape is malformed or decodes to bytes that
// are not UTF-8 (the URL cannot be read).
std::vector<std::pair<std::string, std::optional<std::string>>> items(std::string_view url);

// The value of the first item named `name`; nothing when there is none or it has no value.
std::optional<std::string> value(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& items, std::string_view name);

}  // namespace corvane::URLQuery
