/*
 * Writes query strings and paths with percent-encoding and reads a URL's query back into decoded
 * items. Both writers share one escaping loop and differ in the predicate that says which
 * characters stay. The reader splits at the separators before it decodes, so an escaped "&" or "="
 * ends up inside a name or value. One unreadable item makes the whole reading empty.
 */
#include "Auth/URLQuery.h"

#include "Platform/Unicode.h"

#include <charconv>

namespace corvane::URLQuery {

namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

// Characters a query holds as they are (RFC 3986), less the ones that separate or mean something.
bool staysInQuery(char c)
{
    static constexpr std::string_view kept = "!$'()*,;:@/?";
    return isUnreserved(c) || kept.find(c) != std::string_view::npos;
}

// Works byte by byte, so a character of several UTF-8 bytes gives one escape for each: "ä" (C3 A4)
// becomes "%C3%A4".
template <class Keep>
std::string escaped(std::string_view text, Keep keep)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (keep(c)) {
            out += c;
        } else {
            // Where char is signed, a byte from 0x80 up is negative, and shifting it directly
            // would index outside hexDigits.
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += hexDigits[byte >> 4];
            out += hexDigits[byte & 0x0f];
        }
    }
    return out;
}

std::optional<std::string> decoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        // A "+" is copied as it stands and not read as a space.
        if (text[index] != '%') {
            out += text[index];
            continue;
        }
        // Two characters must follow the "%". In "a%4" the index is 1 and 1 + 2 reaches the size
        // 3, so the text is refused.
        if (index + 2 >= text.size()) {
            return std::nullopt;
        }
        unsigned int byte = 0;
        const char* digits = text.data() + index + 1;
        const auto [end, failure] = std::from_chars(digits, digits + 2, byte, 16);
        // For "%4G" from_chars reads the 4 and reports no failure; only the end position shows
        // that a digit is missing.
        if (failure != std::errc() || end != digits + 2) {
            return std::nullopt;
        }
        out += static_cast<char>(byte);
        index += 2;
    }
    // Checked once the whole text is decoded, as one character may be spread over several escapes.
    if (!Unicode::isValidUtf8(out)) {
        return std::nullopt;
    }
    return out;
}

}  // namespace

std::string build(const std::vector<std::pair<std::string, std::string>>& items)
{
    std::string query;
    for (const auto& [name, value] : items) {
        if (!query.empty()) {
            query += '&';
        }
        query += escaped(name, staysInQuery);
        query += '=';
        query += escaped(value, staysInQuery);
    }
    return query;
}

std::string escapedPathSegment(std::string_view segment)
{
    return escaped(segment, isUnreserved);
}

std::optional<std::string> escapedPath(std::initializer_list<std::string_view> segments)
{
    std::string joined;
    for (const std::string_view segment : segments) {
        // Tested on the raw segment: escaping leaves dots alone, so ".." would come through it
        // unchanged.
        if (segment.empty() || segment == "." || segment == "..") {
            return std::nullopt;
        }
        if (!joined.empty()) {
            joined += '/';
        }
        joined += escapedPathSegment(segment);
    }
    return joined;
}

std::vector<std::pair<std::string, std::optional<std::string>>> items(std::string_view url)
{
    // The fragment is cut first, so a "?" after the "#" does not start a query. Without a "#",
    // npos as the length keeps the whole URL.
    const std::size_t fragment = url.find('#');
    url = url.substr(0, fragment);
    const std::size_t mark = url.find('?');
    if (mark == std::string_view::npos) {
        return {};
    }
    std::string_view query = url.substr(mark + 1);
    std::vector<std::pair<std::string, std::optional<std::string>>> result;
    // Runs at least once: a URL ending in "?" gives one item with an empty name and no value, and
    // "a=1&" gives such an item after the first.
    while (true) {
        const std::size_t end = query.find('&');
        const std::string_view item = query.substr(0, end);
        const std::size_t equals = item.find('=');
        std::optional<std::string> name = decoded(item.substr(0, equals));
        std::optional<std::string> value;
        if (equals != std::string_view::npos) {
            value = decoded(item.substr(equals + 1));
            if (!value) {
                return {};
            }
        }
        if (!name) {
            return {};
        }
        result.emplace_back(std::move(*name), std::move(value));
        if (end == std::string_view::npos) {
            break;
        }
        query.remove_prefix(end + 1);
    }
    return result;
}

std::optional<std::string> value(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& items, std::string_view name)
{
    for (const auto& [itemName, itemValue] : items) {
        if (itemName == name) {
            return itemValue;
        }
    }
    return std::nullopt;
}

}  // namespace corvane::URLQuery
