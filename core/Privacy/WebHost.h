#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The host of a web address in the form the web engine resolves it, as the URL standard's host
// parser reads it. Link warnings and titles judge this form, never the text as written, which a
// message can dress up (a Unicode look-alike, an IP address in octal).
namespace corvane::WebHost {

// The host, percent-decoded, to the engine's form: its IDNA ASCII form in lower case; a name
// that ends in a number read as an IPv4 address and written as four decimal parts; an IPv6
// literal (a host with ":") lower-cased. Nothing when the engine refuses the host.
std::optional<std::string> resolved(std::string_view host);

// The dot-separated labels of a host, empty ones included; they borrow from `host`.
std::vector<std::string_view> labels(std::string_view host);

// The URL standard's test for a host that must be an IPv4 address: its last label (a trailing
// dot aside) is all digits or reads as a number ("0x1f").
bool endsInNumber(std::string_view asciiHost);

// The URL standard's IPv4 parser: one to four parts in decimal, octal ("0" first) or
// hexadecimal ("0x" first), the last part filling the remaining bytes ("127.1" is 127.0.0.1).
std::optional<std::uint32_t> parseIPv4(std::string_view asciiHost);

}  // namespace corvane::WebHost
