#include "MIME/SendableAddress.h"

#include "MIME/OutgoingError.h"
#include "Platform/Ascii.h"
#include "Platform/IDNA.h"

#include <algorithm>

namespace corvane::MIME {

namespace {

// RFC 5321 section 4.5.3.1.3: a path is at most 256 octets with its angle brackets.
constexpr std::size_t maximumAddressLength = 254;

// RFC 5322 atext, the characters of an unquoted local part besides the dot.
bool isAtext(char c)
{
    return Ascii::isAlphanumeric(c) || std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
}

bool isDotAtom(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c == '.' || isAtext(c); });
}

// "..." with printable ASCII inside, every quote and backslash inside escaped.
bool isQuotedString(std::string_view text)
{
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') {
        return false;
    }
    const std::string_view inner = text.substr(1, text.size() - 2);
    for (std::size_t at = 0; at < inner.size(); ++at) {
        const auto byte = static_cast<unsigned char>(inner[at]);
        if (byte < 0x20 || byte >= 0x7F || inner[at] == '"') {
            return false;
        }
        if (inner[at] == '\\' && ++at == inner.size()) {
            return false;
        }
    }
    return true;
}

// "[192.0.2.1]" or "[IPv6:…]": printable ASCII without brackets or backslashes inside.
bool isDomainLiteral(std::string_view domain)
{
    if (domain.size() < 3 || domain.front() != '[' || domain.back() != ']') {
        return false;
    }
    const std::string_view inner = domain.substr(1, domain.size() - 2);
    return std::all_of(inner.begin(), inner.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte < 0x7F && c != '[' && c != ']' && c != '\\';
    });
}

bool isPlainHostName(std::string_view domain)
{
    return !domain.empty() && domain.front() != '.' && domain.back() != '.'
        && std::all_of(domain.begin(), domain.end(),
            [](char c) { return Ascii::isAlphanumeric(c) || c == '-' || c == '.' || c == '_'; });
}

}  // namespace

std::optional<std::string> hostName(std::string_view domain)
{
    if (Ascii::isAscii(domain)) {
        return isPlainHostName(domain) ? std::optional<std::string>(domain) : std::nullopt;
    }
    std::optional<std::string> aLabels = IDNA::toASCII(domain);
    if (!aLabels || !isPlainHostName(*aLabels)) {
        return std::nullopt;
    }
    return aLabels;
}

std::string sendableAddress(std::string_view address)
{
    const std::size_t at = address.rfind('@');
    if (at == std::string_view::npos || at == 0 || at + 1 == address.size()) {
        throw OutgoingError::invalidAddress(std::string(address));
    }
    const std::string_view local = address.substr(0, at);
    const std::string_view written = address.substr(at + 1);
    std::string domain;
    if (isDomainLiteral(written)) {
        domain = written;
    } else if (std::optional<std::string> host = hostName(written)) {
        domain = std::move(*host);
    } else {
        throw OutgoingError::invalidAddress(std::string(address));
    }
    if (!Ascii::isAscii(local)) {
        // Only a part that would be sound in ASCII is refused as international; one that also
        // holds a control character or a bracket is no address at all.
        std::string probe(local);
        std::replace_if(probe.begin(), probe.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }, 'x');
        if (isDotAtom(probe) || isQuotedString(probe)) {
            throw OutgoingError::internationalAddress(std::string(address));
        }
        throw OutgoingError::invalidAddress(std::string(address));
    }
    if (!isDotAtom(local) && !isQuotedString(local)) {
        throw OutgoingError::invalidAddress(std::string(address));
    }
    std::string sendable = std::string(local) + "@" + domain;
    if (sendable.size() > maximumAddressLength) {
        throw OutgoingError::invalidAddress(std::string(address));
    }
    return sendable;
}

}  // namespace corvane::MIME
