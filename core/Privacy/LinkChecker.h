#pragma once

#include "Platform/ParsedURL.h"
#include "Privacy/LinkWarning.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>

// Which link addresses in received mail may be kept, and which links deceive: link text naming
// another site or address than the link leads to, punycode hosts, bare IP addresses and user
// names in front of the host. Hosts are judged as the web engine resolves them (WebHost).
namespace corvane::LinkChecker {

// "http", "https", "mailto", "tel": the schemes the reader opens.
const std::set<std::string, std::less<>>& allowedSchemes();
const std::set<std::string, std::less<>>& commonFileExtensions();

// The address as a URL with an allowed scheme (and, for http and https, a host the web engine
// accepts); control and format characters are ignored and characters outside URL syntax
// percent-encoded.
std::optional<ParsedURL> safeURL(std::string_view text);
// The first warning for a link already accepted by safeURL, given its visible text.
std::optional<LinkWarning> check(const ParsedURL& url, std::string_view text);
// The host the link text shows, lower case, or nothing when the text does not read as one.
std::optional<std::string> shownHost(std::string_view text);
// The whole text as an e-mail address, lower case, or nothing.
std::optional<std::string> emailAddress(std::string_view text);
// Two lower-case hosts: one is the other or lies below it, ignoring a leading "www.".
bool sameSite(std::string_view shown, std::string_view actual);
// An IPv6 literal, or a host the web engine must read as an IPv4 address in any of its
// notations ("2130706433", "0x7f.1", "0177.0.0.1", "127.1").
bool isIPAddress(std::string_view host);

}  // namespace corvane::LinkChecker
