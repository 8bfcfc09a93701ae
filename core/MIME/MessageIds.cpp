/*
 * Scans a header value once from left to right for message ids. all() gathers the bracketed ids
 * and turns to bare() only when it found none; first() and references() work on its result. Both
 * scans hand comments and quoted strings to skipped(), which returns the index to resume from.
 */
#include "MIME/MessageIds.h"

namespace corvane::MessageIds {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The index after the comment or quoted string that opens at `start`; nested comments and
// backslash pairs included. An unclosed one runs to the end.
std::size_t skipped(std::string_view value, std::size_t start)
{
    // The caller passes the index of a "(" or a double quote; which one it is decides what closes
    // the run.
    const char open = value[start];
    int depth = 0;
    for (std::size_t i = start; i < value.size(); ++i) {
        const char c = value[i];
        // The escaped character is stepped over, so it can neither close nor nest.
        if (c == '\\') {
            ++i;
        } else if (open == '"') {
            if (c == '"' && i > start) {
                return i + 1;
            }
        } else if (c == '(') {
            // The opening parenthesis counts itself: "(a(b)c)" goes through depths 1, 2, 1, 0 and
            // returns 7.
            ++depth;
        } else if (c == ')' && --depth == 0) {
            return i + 1;
        }
    }
    return value.size();
}

std::vector<std::string> bare(std::string_view value)
{
    std::vector<std::string> ids;
    std::string token;
    const auto flush = [&] {
        if (!token.empty() && token.find_first_of("<>") == std::string::npos) {
            ids.push_back("<" + token + ">");
        }
        token.clear();
    };
    for (std::size_t i = 0; i < value.size();) {
        const char c = value[i];
        if (c == '(' || c == '"') {
            flush();
            i = skipped(value, i);
        } else if (isSpace(c) || c == ',') {
            flush();
            ++i;
        } else {
            token += c;
            ++i;
        }
    }
    flush();
    return ids;
}

}  // namespace

std::vector<std::string> all(std::string_view value)
{
    std::vector<std::string> ids;
    std::optional<std::string> candidate;
    for (std::size_t i = 0; i < value.size();) {
        const char c = value[i];
        // Inside brackets a quote or parenthesis belongs to the id, so it is kept.
        if (!candidate && (c == '(' || c == '"')) {
            i = skipped(value, i);
            continue;
        }
        if (c == '<') {
            // Replaces a candidate still open: "<a<b@c>" gives "<b@c>".
            candidate.emplace();
        } else if (c == '>') {
            // "<>" and a stray ">" add nothing.
            if (candidate && !candidate->empty()) {
                ids.push_back("<" + *candidate + ">");
            }
            candidate.reset();
        } else if (candidate && !isSpace(c)) {
            *candidate += c;
        }
        ++i;
    }
    return ids.empty() ? bare(value) : ids;
}

std::optional<std::string> first(std::string_view value)
{
    std::vector<std::string> ids = all(value);
    if (ids.empty()) {
        return std::nullopt;
    }
    return std::move(ids.front());
}

std::optional<std::string> references(std::string_view value)
{
    std::string joined;
    for (const std::string& id : all(value)) {
        joined += (joined.empty() ? "" : " ") + id;
    }
    return joined.empty() ? std::nullopt : std::optional(std::move(joined));
}

}  // namespace corvane::MessageIds
