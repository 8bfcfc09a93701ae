#pragma once

#include <string>
#include <string_view>

// Plain text from the HTML of a message, and HTML character references. Both run in time
// linear in their input, however hostile the markup, and may run on any thread.
namespace corvane::HTMLText {

// Numeric references ("&#65;", "&#x41;") and a small set of named ones ("&amp;", "&auml;" …)
// replaced by their characters. A numeric reference that names no Unicode scalar is dropped;
// an unknown named one stays as written. "&amp;" is decoded last, so "&amp;lt;" gives "&lt;".
std::string decodeEntities(std::string_view text);

// Readable text of an HTML document or fragment: scripts, styles, head, title and comments
// gone, line breaks for <br> and block ends, "• " for list items, every other tag removed,
// references decoded, runs of blank lines cut to one, and the whole trimmed.
std::string plainText(std::string_view fromHTML);

}  // namespace corvane::HTMLText
