#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Case mapping in the ASCII sense only: protocol tokens (IMAP's INBOX, MIME types, header
// keywords) compare without regard to ASCII case, and a non-ASCII byte never stands for one of
// their letters. Text meant for people uses Unicode:: instead.
namespace corvane::Ascii {

constexpr bool isUpper(char c) noexcept
{
    return c >= 'A' && c <= 'Z';
}

constexpr bool isLower(char c) noexcept
{
    return c >= 'a' && c <= 'z';
}

constexpr bool isLetter(char c) noexcept
{
    return isUpper(c) || isLower(c);
}

constexpr bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

constexpr bool isAlphanumeric(char c) noexcept
{
    return isLetter(c) || isDigit(c);
}

// The value of a hexadecimal digit of either case; -1 for any other character.
constexpr int hexValue(char c) noexcept
{
    if (isDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The value of the `width` decimal digits at `at`; -1 where the text ends before them or one of
// them is no digit.
constexpr int decimalValue(std::string_view text, std::size_t at, std::size_t width) noexcept
{
    if (at > text.size() || width > text.size() - at) {
        return -1;
    }
    int value = 0;
    for (std::size_t index = at; index < at + width; ++index) {
        if (!isDigit(text[index])) {
            return -1;
        }
        value = value * 10 + (text[index] - '0');
    }
    return value;
}

// The C0 controls and DEL, which no header, address or log line may carry.
constexpr bool isControl(char c) noexcept
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

constexpr char toLower(char c) noexcept
{
    return isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char toUpper(char c) noexcept
{
    return isLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

// No byte above 0x7F: nothing in the text that Unicode case mapping or normalisation changes
// differently from ASCII's.
constexpr bool isAscii(std::string_view text) noexcept
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// The first of the bytes `a` and `b` in `text` from `from` on; npos when neither follows. A plain
// loop: find_first_of looks each byte up in its set with a call of its own.
constexpr std::size_t findEither(std::string_view text, std::size_t from, char a, char b) noexcept
{
    for (std::size_t index = from; index < text.size(); ++index) {
        if (text[index] == a || text[index] == b) {
            return index;
        }
    }
    return std::string_view::npos;
}

inline std::string lowercased(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        c = toLower(c);
    }
    return result;
}

inline std::string uppercased(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        c = toUpper(c);
    }
    return result;
}

constexpr bool equalsIgnoringCase(std::string_view lhs, std::string_view rhs) noexcept
{
    if (lhs.size() != rhs.size()) {
        return false;
    }
    for (std::size_t index = 0; index < lhs.size(); ++index) {
        if (toLower(lhs[index]) != toLower(rhs[index])) {
            return false;
        }
    }
    return true;
}

constexpr bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) noexcept
{
    return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace corvane::Ascii
