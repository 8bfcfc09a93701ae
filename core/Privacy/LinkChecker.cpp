/*
 * Decides which addresses may be kept as links and which links deserve a warning. safeURL strips
 * and parses an address and returns it only with an allowed scheme and, for web links, a host that
 * resolves. check then takes that URL with the visible text, reads a host or e-mail address out of
 * the text through shownHost or emailAddress, and compares it with the real target before it looks
 * at the form of the target itself. The functions share no changing state; the two sets are
 * constants built on first use.
 */
#include "Privacy/LinkChecker.h"

#include "Platform/Ascii.h"
#include "Platform/Unicode.h"
#include "Privacy/PrivacyText.h"
#include "Privacy/WebHost.h"

#include <algorithm>

namespace corvane::LinkChecker {

namespace {

using Ascii::isDigit;

// The characters of URL paths, queries and fragments, with the separators that join them; the
// rest is percent-encoded before a second try at reading an address.
bool keptInAddress(char32_t c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    // The range test comes first because the cast to char would fold larger code points onto ASCII
    // ones. "%" is kept so that escapes already in the address are not encoded twice.
    return c < 0x80 && std::string_view("-._~!$&'()*+,;=:@/?#%").find(static_cast<char>(c)) != std::string_view::npos;
}

// The text is tried as it stands first, so an address that already parses is never rewritten.
std::optional<ParsedURL> parseLeniently(const std::string& text)
{
    if (auto url = ParsedURL::parse(text)) {
        return url;
    }
    return ParsedURL::parse(PercentEncoding::encode(text, keptInAddress));
}

// What link text shows as an address: a dotted quad or an IPv6 literal. Text in the other IPv4
// notations ("2.5", "v1.2") reads as a number or a version to people, not as a host.
bool isWrittenIPAddress(std::string_view host)
{
    if (host.find(':') != std::string_view::npos) {
        return true;
    }
    const auto parts = WebHost::labels(host);
    return parts.size() == 4 && std::all_of(parts.begin(), parts.end(), [](std::string_view part) {
        return !part.empty() && part.size() <= 3 && std::all_of(part.begin(), part.end(), isDigit);
    });
}

// Host names reach here lower-cased.
bool isAsciiLowerOrDigit(char32_t c)
{
    return c < 0x80 && (Ascii::isLower(static_cast<char>(c)) || Ascii::isDigit(static_cast<char>(c)));
}

// ^([a-z0-9\-\p{L}]+\.)+([a-z]{2,24}|xn--[a-z0-9\-]+|\p{L}{2,})$
bool looksLikeHostName(std::string_view host)
{
    const std::vector<std::string_view> parts = WebHost::labels(host);
    // A single label such as "localhost" does not count as a host name, since ordinary words would
    // then pass too.
    if (parts.size() < 2) {
        return false;
    }
    for (std::size_t index = 0; index + 1 < parts.size(); ++index) {
        const std::u32string label = Unicode::scalars(parts[index]);
        const bool valid = !label.empty() && std::all_of(label.begin(), label.end(), [](char32_t c) {
            return isAsciiLowerOrDigit(c) || c == '-' || Unicode::isLetter(c);
        });
        if (!valid) {
            return false;
        }
    }
    const std::u32string last = Unicode::scalars(parts.back());
    // ASCII letters are letters here as well, so this test also covers the [a-z]{2,24} branch of
    // the pattern.
    if (last.size() >= 2 && std::all_of(last.begin(), last.end(), [](char32_t c) { return Unicode::isLetter(c); })) {
        return true;
    }
    // More than four characters are required, so a bare "xn--" with nothing behind it fails.
    return last.size() > 4 && last.substr(0, 4) == U"xn--"
        && std::all_of(last.begin() + 4, last.end(), [](char32_t c) { return isAsciiLowerOrDigit(c) || c == '-'; });
}

}  // namespace

const std::set<std::string, std::less<>>& allowedSchemes()
{
    static const std::set<std::string, std::less<>> schemes{"http", "https", "mailto", "tel"};
    return schemes;
}

const std::set<std::string, std::less<>>& commonFileExtensions()
{
    static const std::set<std::string, std::less<>> extensions{"pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx",
        "jpg", "jpeg", "png", "gif", "zip", "txt", "csv", "html", "htm", "mp4", "mov", "mp3", "heic", "pages", "key",
        "numbers"};
    return extensions;
}

std::optional<ParsedURL> safeURL(std::string_view text)
{
    // Invisible characters go before the trimming: a space followed by a zero-width mark at the
    // end would otherwise survive as a trailing space.
    const std::string cleaned = PrivacyText::trimmed(PrivacyText::withoutControlOrFormat(text));
    if (cleaned.empty()) {
        return std::nullopt;
    }
    auto url = parseLeniently(cleaned);
    if (!url) {
        return std::nullopt;
    }
    const std::string scheme = Ascii::lowercased(url->scheme);
    if (!allowedSchemes().contains(scheme)) {
        return std::nullopt;
    }
    // The test for a missing host must stay ahead of the dereference. "mailto" and "tel" addresses
    // skip this condition, as they need no host.
    if ((scheme == "http" || scheme == "https") && (!url->host || !WebHost::resolved(*url->host))) {
        return std::nullopt;
    }
    return url;
}

// Returns at the first finding, so the order sets the priority: mismatch, punycode, IP address,
// user name. A link with several of these traits is reported under the earliest one.
std::optional<LinkWarning> check(const ParsedURL& url, std::string_view text)
{
    const std::string scheme = Ascii::lowercased(url.scheme);
    if (scheme == "mailto") {
        // Seven is the length of "mailto:". The minimum keeps substr from throwing on a shorter
        // text.
        std::string_view target = std::string_view(url.text).substr(std::min<std::size_t>(7, url.text.size()));
        target = target.substr(0, target.find('?'));
        const std::string address = Unicode::lowercasedOrAscii(PercentEncoding::decode(target).value_or(std::string()));
        const auto shown = emailAddress(text);
        if (shown && *shown != address) {
            return LinkWarning{LinkWarning::Reason::textMismatch, url.text, address, shown};
        }
        return std::nullopt;
    }
    if (scheme != "http" && scheme != "https") {
        return std::nullopt;
    }
    const auto resolved = url.host ? WebHost::resolved(*url.host) : std::nullopt;
    if (!resolved) {
        return std::nullopt;
    }
    const std::string& host = *resolved;
    // The shown host is resolved too, so that both sides are compared in the same form; if it does
    // not resolve, it is compared as written. The warning carries the host as the text shows it.
    if (const auto shown = shownHost(text); shown && !sameSite(WebHost::resolved(*shown).value_or(*shown), host)) {
        return LinkWarning{LinkWarning::Reason::textMismatch, url.text, host, shown};
    }
    const auto parts = WebHost::labels(host);
    if (std::any_of(parts.begin(), parts.end(), [](std::string_view label) { return label.starts_with("xn--"); })) {
        return LinkWarning{LinkWarning::Reason::punycode, url.text, host, std::nullopt};
    }
    if (isIPAddress(host)) {
        return LinkWarning{LinkWarning::Reason::ipAddress, url.text, host, std::nullopt};
    }
    if (url.userInfo) {
        return LinkWarning{LinkWarning::Reason::userInfo, url.text, host, std::nullopt};
    }
    return std::nullopt;
}

std::optional<std::string> shownHost(std::string_view text)
{
    std::u32string scalars = Unicode::scalars(text);
    const auto trimmable = [](char32_t c) {
        return Unicode::isWhitespaceOrNewline(c)
            || std::u32string_view(U"<>\"'()[]").find(c) != std::u32string_view::npos;
    };
    std::size_t begin = 0;
    std::size_t end = scalars.size();
    while (begin < end && trimmable(scalars[begin])) {
        ++begin;
    }
    while (end > begin && trimmable(scalars[end - 1])) {
        --end;
    }
    const std::string candidate = Unicode::utf8(std::u32string_view(scalars).substr(begin, end - begin));
    // A space left inside means running words rather than an address.
    if (candidate.empty() || candidate.find(' ') != std::string::npos) {
        return std::nullopt;
    }
    const std::string lower = Unicode::lowercasedOrAscii(candidate);
    if (candidate.find('@') != std::string::npos && !lower.starts_with("http")) {
        return std::nullopt;
    }
    const bool hasScheme = lower.starts_with("http://") || lower.starts_with("https://");
    const auto url = parseLeniently(hasScheme ? candidate : "https://" + candidate);
    if (!url || !url->host || url->host->empty()) {
        return std::nullopt;
    }
    std::string host = Unicode::lowercasedOrAscii(*url->host);
    if (!isWrittenIPAddress(host) && !looksLikeHostName(host)) {
        return std::nullopt;
    }
    // "report.pdf" has the shape of a host name but names a file. Just the last label of the host
    // is tested, so a file name in the path, as in "shop.example/report.pdf", does not matter.
    if (commonFileExtensions().contains(WebHost::labels(host).back())) {
        return std::nullopt;
    }
    return host;
}

std::optional<std::string> emailAddress(std::string_view text)
{
    const std::string address = Unicode::lowercasedOrAscii(PrivacyText::trimmed(text));
    const std::u32string scalars = Unicode::scalars(address);
    if (std::any_of(scalars.begin(), scalars.end(), [](char32_t c) { return Unicode::isWhitespaceOrNewline(c); })) {
        return std::nullopt;
    }
    // ^[^\s@]+@[^\s@]+\.[^\s@]+$ : one "@" with text before it, and after it a dot that is
    // neither first nor last.
    const std::size_t at = address.find('@');
    if (at == std::string::npos || at == 0 || address.find('@', at + 1) != std::string::npos) {
        return std::nullopt;
    }
    const std::string_view domain = std::string_view(address).substr(at + 1);
    const std::size_t dot = domain.find('.', 1);
    if (dot == std::string_view::npos || dot + 1 >= domain.size()) {
        return std::nullopt;
    }
    return address;
}

// Works in both directions, so "shop.example" matches "mail.shop.example" whichever of them is
// shown. The comparison is by bytes, hence the need for lower-case input.
bool sameSite(std::string_view shown, std::string_view actual)
{
    const auto withoutWww = [](std::string_view host) { return host.starts_with("www.") ? host.substr(4) : host; };
    shown = withoutWww(shown);
    actual = withoutWww(actual);
    const auto below = [](std::string_view host, std::string_view parent) {
        // The dot before the parent keeps "notshop.example" from counting as below "shop.example":
        // the character at 15 - 12 - 1 = 2 is "t". The size test comes first so that this index
        // cannot wrap around.
        return host.size() > parent.size() && host.ends_with(parent) && host[host.size() - parent.size() - 1] == '.';
    };
    return shown == actual || below(shown, actual) || below(actual, shown);
}

// Broader than isWrittenIPAddress, which judges what a person reads: this one judges the real
// target, where the short and numeric notations matter as well.
bool isIPAddress(std::string_view host)
{
    return host.find(':') != std::string_view::npos || WebHost::endsInNumber(Ascii::lowercased(host));
}

}  // namespace corvane::LinkChecker
