/*
 * Splits a URL reference by cutting parts off at their delimiters, and checks the characters of
 * each part before storing it. parse() takes the scheme off the front, the fragment and then the
 * query off the back, and the authority off what remains, which leaves the path; each step relies
 * on the earlier ones having removed their delimiters. A part that fails its check makes the whole
 * parse return nothing. The percent coding at the end works on whole UTF-8 scalars, and its
 * decode() also supplies the stored host.
 */
#include "Platform/ParsedURL.h"

#include "Platform/Ascii.h"
#include "Platform/Unicode.h"

namespace corvane {

namespace {

using Ascii::hexValue;
using Ascii::isDigit;

bool isUnreserved(char c)
{
    return Ascii::isLetter(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isSubDelimiter(char c)
{
    switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
        return true;
    default:
        return false;
    }
}

// True when every character is allowed by `allowed` or starts a well-formed percent escape.
template <class Allowed>
bool consistsOf(std::string_view part, Allowed allowed)
{
    for (std::size_t index = 0; index < part.size(); ++index) {
        const char c = part[index];
        if (c == '%') {
            // Both hex digits must lie inside the part: "%41" has size 3 and passes at index 0,
            // while "%4" has size 2 and is refused.
            if (index + 2 >= part.size() || hexValue(part[index + 1]) < 0 || hexValue(part[index + 2]) < 0) {
                return false;
            }
            index += 2;
            continue;
        }
        if (!allowed(c)) {
            return false;
        }
    }
    return true;
}

// Covers a whole path, separators included. "?" and "#" stay out because they end a path, and "%"
// is handled by consistsOf().
bool isPathCharacter(char c)
{
    return isUnreserved(c) || isSubDelimiter(c) || c == ':' || c == '@' || c == '/';
}

bool isQueryCharacter(char c)
{
    return isPathCharacter(c) || c == '?';
}

bool isValidScheme(std::string_view scheme)
{
    if (scheme.empty() || !Ascii::isLetter(scheme.front())) {
        return false;
    }
    for (char c : scheme) {
        if (!Ascii::isLetter(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

// The views borrow from the text given to readAuthority(), so they must be copied before that text
// goes away.
struct Authority {
    std::optional<std::string_view> userInfo;
    std::string_view host;  // as written, brackets removed
    std::string_view port;
};

// Reads "[userinfo@]host[:port]".
std::optional<Authority> readAuthority(std::string_view authority)
{
    Authority result;
    // The first "@" ends the user info. In "a@b@c" the second one lands in the host, where it is
    // not allowed, so the authority is refused.
    const std::size_t at = authority.find('@');
    if (at != std::string_view::npos) {
        const std::string_view userinfo = authority.substr(0, at);
        if (!consistsOf(userinfo, [](char c) { return isUnreserved(c) || isSubDelimiter(c) || c == ':'; })) {
            return std::nullopt;
        }
        result.userInfo = userinfo;
        authority.remove_prefix(at + 1);
    }
    std::string_view rest;
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        result.host = authority.substr(1, close - 1);
        rest = authority.substr(close + 1);
        // consistsOf() lets percent escapes through whatever the predicate says, so "%" has to be
        // excluded separately inside brackets.
        const bool literal = !result.host.empty()
            && consistsOf(result.host, [](char c) { return hexValue(c) >= 0 || c == ':' || c == '.'; })
            && result.host.find('%') == std::string_view::npos;
        if (!literal) {
            return std::nullopt;
        }
    } else {
        const std::size_t colon = authority.find(':');
        // Without a colon the count is npos and the host takes everything; "localhost:8080" gives
        // "localhost" here and ":8080" as the rest.
        result.host = authority.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
        if (!consistsOf(result.host, [](char c) { return isUnreserved(c) || isSubDelimiter(c); })) {
            return std::nullopt;
        }
    }
    if (!rest.empty()) {
        if (rest.front() != ':') {
            return std::nullopt;
        }
        // "host:" passes with no digits and leaves the port empty, just like "host". The digits
        // stay text, with no numeric range applied.
        for (char c : rest.substr(1)) {
            if (!isDigit(c)) {
                return std::nullopt;
            }
        }
        result.port = rest.substr(1);
    }
    return result;
}

}  // namespace

std::optional<ParsedURL> ParsedURL::parse(std::string_view text)
{
    ParsedURL url;
    url.text = std::string(text);
    std::string_view rest = text;

    // A colon marks a scheme only when it comes before any "/", "?" or "#": "mailto:a" has one,
    // while "/a:b" is a relative reference whose colon belongs to the path.
    const std::size_t schemeEnd = rest.find_first_of(":/?#");
    if (schemeEnd != std::string_view::npos && rest[schemeEnd] == ':') {
        const std::string_view scheme = rest.substr(0, schemeEnd);
        // A colon in the first segment of a relative path is not allowed either.
        if (!isValidScheme(scheme)) {
            return std::nullopt;
        }
        url.scheme = std::string(scheme);
        rest.remove_prefix(schemeEnd + 1);
    }

    // The fragment must go before the query is sought, since it may itself contain "?": "p?a#b?c"
    // has the query "a" and the fragment "b?c". A second "#" fails the check.
    const std::size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
        const std::string_view fragment = rest.substr(hash + 1);
        if (!consistsOf(fragment, isQueryCharacter)) {
            return std::nullopt;
        }
        url.fragment = std::string(fragment);
        rest = rest.substr(0, hash);
    }
    const std::size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        const std::string_view query = rest.substr(question + 1);
        if (!consistsOf(query, isQueryCharacter)) {
            return std::nullopt;
        }
        url.query = std::string(query);
        rest = rest.substr(0, question);
    }
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        const auto authority = readAuthority(rest.substr(0, slash));
        if (!authority) {
            return std::nullopt;
        }
        url.host = PercentEncoding::decode(authority->host);
        if (authority->userInfo) {
            url.userInfo = std::string(*authority->userInfo);
        }
        url.port = std::string(authority->port);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    if (!consistsOf(rest, isPathCharacter)) {
        return std::nullopt;
    }
    url.path = std::string(rest);
    return url;
}

namespace PercentEncoding {

std::string encode(std::string_view utf8, bool (*keep)(char32_t scalar))
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(utf8.size());
    std::size_t index = 0;
    while (index < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[index]);
        // A stray continuation byte counts as a sequence of one, so it is escaped alone. At the
        // end of the text substr() clips an incomplete sequence, which is why the index later
        // advances by the actual size.
        const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::string_view sequence = utf8.substr(index, length);
        bool kept = false;
        if (lead < 0x80) {
            kept = keep(lead);
        } else {
            const std::u32string scalars = Unicode::scalars(sequence);
            // Encoding the scalar again must give back the same bytes; a malformed sequence fails
            // this and is escaped without `keep` being asked.
            kept = scalars.size() == 1 && Unicode::utf8(scalars) == sequence && keep(scalars.front());
        }
        if (kept) {
            result.append(sequence);
        } else {
            for (char byte : sequence) {
                const auto value = static_cast<unsigned char>(byte);
                result.push_back('%');
                // The high half of the byte comes first: 0x2F becomes "%2F".
                result.push_back(digits[value >> 4]);
                result.push_back(digits[value & 0xF]);
            }
        }
        index += sequence.size();
    }
    return result;
}

std::optional<std::string> decode(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '%') {
            result.push_back(text[index]);
            continue;
        }
        if (index + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = hexValue(text[index + 1]);
        const int low = hexValue(text[index + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        result.push_back(static_cast<char>(high * 16 + low));
        index += 2;
    }
    // The check waits for the complete result because one scalar may span several escapes:
    // "%C3%A9" is valid only as a pair.
    if (!Unicode::isValidUtf8(result)) {
        return std::nullopt;
    }
    return result;
}

}  // namespace PercentEncoding

}  // namespace corvane
