#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// A URL reference read strictly by the generic syntax of RFC 3986: any character outside that
// syntax (a space, a quote, a backslash, a non-ASCII letter, a malformed percent escape) makes
// it unreadable, so what is accepted is exactly what a browser is handed.
struct ParsedURL {
    std::string text;    // the whole reference as given
    std::string scheme;  // as written; empty for a relative reference
    // Present when the reference has an authority ("//…"): percent-decoded, without the brackets
    // of an IP literal, possibly empty. Absent too when its escapes do not decode to UTF-8.
    std::optional<std::string> host;
    // What stands before an "@" in the authority, as written (escapes not decoded).
    std::optional<std::string> userInfo;
    std::string port;  // the digits after the host's ":", as written; empty without one
    std::string path;  // as written
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    static std::optional<ParsedURL> parse(std::string_view text);
};

namespace PercentEncoding {

// Writes every UTF-8 byte of a scalar that `keep` refuses as %XX (upper-case hex).
std::string encode(std::string_view utf8, bool (*keep)(char32_t scalar));
// Nothing when a "%" is not followed by two hex digits or the result is not valid UTF-8.
std::optional<std::string> decode(std::string_view text);

}  // namespace PercentEncoding

}  // namespace corvane
