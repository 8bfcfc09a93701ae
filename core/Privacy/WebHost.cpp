/*
 * Turns a host as written into one canonical text, so that different spellings of the same host
 * compare equal. resolved passes IPv6 literals through in lower case, brings names to ASCII and
 * refuses forbidden characters. It then lets endsInNumber decide whether the name has to be an
 * IPv4 address. If so, parseIPv4 must accept it, or the host is refused rather than kept as a
 * name. Both of these split the host with labels and read parts with parseNumber.
 */
#include "Privacy/WebHost.h"

#include "Platform/Ascii.h"
#include "Platform/IDNA.h"

#include <algorithm>
#include <vector>

namespace corvane::WebHost {

namespace {

// One part of an IPv4 address; values beyond 32 bits saturate, since they fail anyway.
std::optional<std::uint64_t> parseNumber(std::string_view part)
{
    if (part.empty()) {
        return std::nullopt;
    }
    unsigned radix = 10;
    // A prefix selects the radix and is then removed. "0x" alone leaves no digits and reads as 0,
    // a single "0" stays decimal, and "08" fails because 8 is no octal digit.
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        part.remove_prefix(2);
        radix = 16;
    } else if (part.size() >= 2 && part[0] == '0') {
        part.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (char c : part) {
        const int hex = Ascii::hexValue(c);
        const unsigned digit = hex < 0 ? radix : static_cast<unsigned>(hex);
        if (digit >= radix) {
            return std::nullopt;
        }
        // The cap keeps the product within 64 bits however long the part is, and 2^40 is still
        // above every limit that parseIPv4 tests.
        value = std::min<std::uint64_t>(value * radix + digit, std::uint64_t(1) << 40);
    }
    return value;
}

// What the engine refuses in a name after IDNA mapping.
bool isForbiddenInDomain(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F || std::string_view("#%/:<>?@[\\]^|").find(c) != std::string_view::npos;
}

}  // namespace

// Returns at least one label, even for an empty host, which is why callers may use back()
// unchecked. "a.b." gives "a", "b" and an empty label.
std::vector<std::string_view> labels(std::string_view host)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = host.find('.', start);
        parts.push_back(host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) {
            return parts;
        }
        start = dot + 1;
    }
}

bool endsInNumber(std::string_view asciiHost)
{
    std::vector<std::string_view> parts = labels(asciiHost);
    if (parts.back().empty()) {
        if (parts.size() == 1) {
            return false;
        }
        parts.pop_back();
    }
    const std::string_view last = parts.back();
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) {
        return true;
    }
    return parseNumber(last).has_value();
}

std::optional<std::uint32_t> parseIPv4(std::string_view asciiHost)
{
    std::vector<std::string_view> parts = labels(asciiHost);
    if (parts.back().empty() && parts.size() > 1) {
        parts.pop_back();
    }
    if (parts.size() > 4) {
        return std::nullopt;
    }
    std::vector<std::uint64_t> numbers;
    for (std::string_view part : parts) {
        const auto number = parseNumber(part);
        if (!number) {
            return std::nullopt;
        }
        numbers.push_back(*number);
    }
    for (std::size_t index = 0; index + 1 < numbers.size(); ++index) {
        if (numbers[index] > 255) {
            return std::nullopt;
        }
    }
    const std::uint64_t last = numbers.back();
    // The last part may fill all bytes the earlier ones leave. With two parts it must be below
    // 2^24, with four below 256.
    if (last >= (std::uint64_t(1) << (8 * (5 - numbers.size())))) {
        return std::nullopt;
    }
    std::uint64_t address = last;
    for (std::size_t index = 0; index + 1 < numbers.size(); ++index) {
        // Earlier parts go to the top bytes in order. For "127.1" the sum is 1 + (127 << 24) =
        // 2130706433, and the limit on the last part keeps the bytes from overlapping.
        address += numbers[index] << (8 * (3 - index));
    }
    return static_cast<std::uint32_t>(address);
}

std::optional<std::string> resolved(std::string_view host)
{
    if (host.empty()) {
        return std::nullopt;
    }
    // Must come before the character check below, which refuses ":" and would turn away every IPv6
    // literal.
    if (host.find(':') != std::string_view::npos) {
        return Ascii::lowercased(host);
    }
    // An ASCII name without a punycode label only needs lower case; the rest goes through IDNA,
    // which also checks that an "xn--" label decodes.
    std::string ascii = Ascii::lowercased(host);
    const bool plain
        = std::all_of(host.begin(), host.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })
        && !ascii.starts_with("xn--") && ascii.find(".xn--") == std::string::npos;
    if (!plain) {
        auto converted = IDNA::toASCII(host);
        if (!converted) {
            return std::nullopt;
        }
        ascii = std::move(*converted);
    }
    // Both this check and the number test use the converted name, because IDNA mapping can produce
    // ASCII characters, such as digits from full-width ones, that the written host lacked.
    if (ascii.empty() || std::any_of(ascii.begin(), ascii.end(), isForbiddenInDomain)) {
        return std::nullopt;
    }
    if (!endsInNumber(ascii)) {
        return ascii;
    }
    const auto address = parseIPv4(ascii);
    if (!address) {
        return std::nullopt;
    }
    return std::to_string(*address >> 24) + "." + std::to_string((*address >> 16) & 0xFF) + "."
        + std::to_string((*address >> 8) & 0xFF) + "." + std::to_string(*address & 0xFF);
}

}  // namespace corvane::WebHost
