#include "Providers/Gmail/GmailSearch.h"

#include "Platform/Unicode.h"

#include <algorithm>

namespace corvane::GmailSearch {

namespace {

// The printable ASCII of an RFC 5322 dot-atom, less the quote that Gmail's search would read as
// its own; any other byte below 0x80 is refused. UTF-8 (RFC 6532) passes unless it is white
// space or invisible.
bool isIdByte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
        return true;
    }
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    static constexpr std::string_view allowed = "!#$%&*+-/=?^_`{|}~.";
    return allowed.find(c) != std::string_view::npos;
}

}  // namespace

std::optional<std::string> rfc822MessageId(std::string_view header)
{
    while (!header.empty() && (header.front() == '<' || header.front() == '>')) {
        header.remove_prefix(1);
    }
    while (!header.empty() && (header.back() == '<' || header.back() == '>')) {
        header.remove_suffix(1);
    }
    const std::size_t at = header.find('@');
    if (at == 0 || at == std::string_view::npos || at + 1 == header.size()
        || header.find('@', at + 1) != std::string_view::npos) {
        return std::nullopt;
    }
    const bool idBytesOnly = std::all_of(header.begin(), header.end(), [](char c) { return c == '@' || isIdByte(c); });
    if (!idBytesOnly || !Unicode::isValidUtf8(header)) {
        return std::nullopt;
    }
    for (const char32_t scalar : Unicode::scalars(header)) {
        if (Unicode::isWhitespaceOrNewline(scalar) || Unicode::isControlOrFormat(scalar)) {
            return std::nullopt;
        }
    }
    return "rfc822msgid:" + std::string(header);
}

}  // namespace corvane::GmailSearch
