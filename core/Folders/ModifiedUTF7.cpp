/*
 * Converts names between UTF-8 and IMAP's modified UTF-7. When encoding, characters that cannot
 * stand for themselves gather as UTF-16 units in a pending buffer, which flush turns into one run
 * as soon as a printable character or the end arrives. Decoding copies plain bytes and takes each
 * run through decodeRun and scalarsOfUtf16 back to UTF-8; one bad run makes it return the input
 * untouched.
 */
#include "Folders/ModifiedUTF7.h"

#include "Coding/Base64.h"
#include "Platform/Unicode.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace corvane::ModifiedUTF7 {

namespace {

// Modified base64: "," stands where standard base64 has "/".
constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";

constexpr char32_t replacementCharacter = 0xFFFD;

// Writes the pending units as one run and empties the buffer; with nothing pending it writes
// nothing, so callers need not check. "é" is the unit 00E9, bytes 00 and E9, whose 6-bit pieces 0,
// 14 and 36 give "&AOk-".
void flush(std::vector<char16_t>& pending, std::string& out)
{
    if (pending.empty()) {
        return;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(pending.size() * 2);
    for (char16_t unit : pending) {
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    }
    out += '&';
    // Base64 without the trailing "=": a final group of one or two bytes gives two or three characters.
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t available = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16;
        if (available > 1) {
            group |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
        }
        if (available > 2) {
            group |= bytes[i + 2];
        }
        // Writes one character more than there are bytes: three bytes fill four, two fill three,
        // one fills two.
        for (std::size_t k = 0; k <= available; ++k) {
            out += alphabet[(group >> (18 - 6 * k)) & 0x3F];
        }
    }
    out += '-';
    pending.clear();
}

// Strict decoding of one run between "&" and "-", in the padded form the standard alphabet
// (with "," in place of "/") would have. Nothing when a character lies outside the alphabet,
// the length is impossible, padding stands anywhere but at the end, or the bytes are odd.
std::optional<std::vector<std::uint8_t>> decodeRun(std::string_view run)
{
    std::string padded(run);
    // A run whose length is one more than a multiple of four gets three "=" here, and the check on
    // k below then rejects it.
    while (padded.size() % 4 != 0) {
        padded += '=';
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(padded.size() / 4 * 3);
    for (std::size_t i = 0; i < padded.size(); i += 4) {
        const bool last = i + 4 == padded.size();
        std::array<int, 4> sextets{};
        int padding = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = padded[i + k];
            if (c == '=') {
                // "=" only at the end of the last group, and never more than two.
                if (!last || k < 2) {
                    return std::nullopt;
                }
                ++padding;
                sextets[k] = 0;
                continue;
            }
            if (padding > 0) {
                return std::nullopt;
            }
            sextets[k] = Base64::sextet(c, '+', ',');
            if (sextets[k] < 0) {
                return std::nullopt;
            }
        }
        const std::uint32_t group = static_cast<std::uint32_t>(sextets[0]) << 18
            | static_cast<std::uint32_t>(sextets[1]) << 12 | static_cast<std::uint32_t>(sextets[2]) << 6
            | static_cast<std::uint32_t>(sextets[3]);
        bytes.push_back(static_cast<std::uint8_t>(group >> 16));
        // Each "=" stands for one missing byte, so a group with one gives two bytes and a group
        // with two gives one.
        if (padding < 2) {
            bytes.push_back(static_cast<std::uint8_t>((group >> 8) & 0xFF));
        }
        if (padding < 1) {
            bytes.push_back(static_cast<std::uint8_t>(group & 0xFF));
        }
    }
    if (bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    return bytes;
}

// Expects an even number of bytes, as decodeRun ensures. An unpaired surrogate is replaced alone;
// the unit after it is still read in its own right.
std::u32string scalarsOfUtf16(const std::vector<std::uint8_t>& bytes)
{
    std::u32string result;
    const std::size_t unitCount = bytes.size() / 2;
    auto unitAt
        = [&bytes](std::size_t index) { return static_cast<char16_t>(bytes[2 * index] << 8 | bytes[2 * index + 1]); };
    for (std::size_t i = 0; i < unitCount; ++i) {
        const char16_t unit = unitAt(i);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < unitCount) {
            const char16_t next = unitAt(i + 1);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                // Units D83D and DE00 give 10000 + F400 + 200, all in hexadecimal, so U+1F600.
                result += static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }
        result += (unit >= 0xD800 && unit <= 0xDFFF) ? replacementCharacter : static_cast<char32_t>(unit);
    }
    return result;
}

}  // namespace

std::string encode(std::string_view text)
{
    std::string out;
    std::vector<char16_t> pending;
    for (char32_t scalar : Unicode::scalars(text)) {
        if (scalar >= 0x20 && scalar <= 0x7E) {
            // The run has to be closed before the plain character is written, or the two would
            // change places.
            flush(pending, out);
            if (scalar == '&') {
                out += "&-";
            } else {
                out += static_cast<char>(scalar);
            }
        } else if (scalar > 0xFFFF) {
            // Leaves 20 bits, the upper ten for the high surrogate and the lower ten for the low
            // one.
            const char32_t offset = scalar - 0x10000;
            pending.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
            pending.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
        } else {
            // Control characters and DEL land here too, not just non-ASCII letters.
            pending.push_back(static_cast<char16_t>(scalar));
        }
    }
    // Closes a run that reaches the end of the text.
    flush(pending, out);
    return out;
}

std::string decode(std::string_view text)
{
    if (text.find('&') == std::string_view::npos) {
        return std::string(text);
    }
    // "&" and "-" are ASCII, so scanning bytes never splits a UTF-8 sequence.
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        const std::size_t dash = text.find('-', i + 1);
        // Without a closing "-" later in the text the "&" is kept as a literal character, and
        // scanning goes on after it.
        if (dash == std::string_view::npos) {
            out += '&';
            ++i;
            continue;
        }
        if (dash == i + 1) {
            out += '&';
            i = dash + 1;
            continue;
        }
        const auto bytes = decodeRun(text.substr(i + 1, dash - i - 1));
        if (!bytes) {
            return std::string(text);
        }
        out += Unicode::utf8(scalarsOfUtf16(*bytes));
        i = dash + 1;
    }
    return out;
}

}  // namespace corvane::ModifiedUTF7
