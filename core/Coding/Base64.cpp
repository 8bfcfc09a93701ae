/*
 * Turns bytes into Base64 text and back, working in groups of three bytes and four symbols that
 * share one 24-bit number. Encoding looks symbols up in the alphabet string, while decoding goes
 * through sextet(), which computes the same order from character ranges, so the two must agree.
 * Empty input gives empty output in both directions.
 */
#include "Coding/Base64.h"

#include <array>

namespace corvane::Base64 {

namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string encode(std::string_view bytes)
{
    std::string text;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 symbols.
    text.reserve((bytes.size() + 2) / 3 * 4);
    // Goes through unsigned char because a signed char of 0x80 or more would sign-extend and
    // overwrite its neighbours' bits in the group.
    const auto byte = [&](size_t index) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[index])); };
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // "Man" is 0x4D616E, which splits into 19, 22, 5 and 46 and so becomes "TWFu".
        const unsigned group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        text += alphabet[group >> 18 & 63];
        text += alphabet[group >> 12 & 63];
        text += alphabet[group >> 6 & 63];
        text += alphabet[group & 63];
    }
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        // The absent bytes count as zero bits: "M" gives 19 and 16, then padding, so "TQ=="; "Ma"
        // gives "TWE=".
        const unsigned group = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0);
        text += alphabet[group >> 18 & 63];
        text += alphabet[group >> 12 & 63];
        text += rest == 2 ? alphabet[group >> 6 & 63] : '=';
        text += '=';
    }
    return text;
}

std::optional<std::string> decode(std::string_view text)
{
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (size_t group = 0; group < text.size(); group += 4) {
        const bool lastGroup = group + 4 == text.size();
        // Starts at zero, so a padded position adds no bits to the group below.
        std::array<int, 4> values{};
        size_t padding = 0;
        for (size_t i = 0; i < 4; ++i) {
            const char c = text[group + i];
            if (c == '=') {
                // Padding only ends the last group, and at least two symbols carry data.
                if (!lastGroup || i < 2) {
                    return std::nullopt;
                }
                ++padding;
                continue;
            }
            values[i] = sextet(c);
            // The padding test refuses a symbol that follows "=", as in "TQ=a".
            if (values[i] < 0 || padding > 0) {
                return std::nullopt;
            }
        }
        const unsigned bits = (static_cast<unsigned>(values[0]) << 18) | (static_cast<unsigned>(values[1]) << 12)
            | (static_cast<unsigned>(values[2]) << 6) | static_cast<unsigned>(values[3]);
        bytes.push_back(static_cast<char>((bits >> 16) & 0xFF));
        // One "=" leaves two bytes in the group, two leave one.
        if (padding < 2) {
            bytes.push_back(static_cast<char>((bits >> 8) & 0xFF));
        }
        if (padding < 1) {
            bytes.push_back(static_cast<char>(bits & 0xFF));
        }
    }
    return bytes;
}

int sextet(char c, char symbol62, char symbol63)
{
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == symbol62) {
        return 62;
    }
    if (c == symbol63) {
        return 63;
    }
    return -1;
}

}  // namespace corvane::Base64
