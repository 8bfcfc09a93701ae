/*
 * Recognises white space in UTF-8 text by its bytes and strips it from both ends. whitespaceLength
 * alone knows the characters; trimmed applies it to the front and then to short tails, and isBlank
 * asks whether trimmed leaves nothing. The prefix test stands apart from these. No text is copied,
 * so a trimmed view lives only as long as the caller's buffer.
 */
#include "MIME/TextScan.h"
#include "Platform/Ascii.h"

namespace corvane::MIME::TextScan {

std::size_t whitespaceLength(std::string_view text, bool lineBreaks)
{
    if (text.empty()) {
        return 0;
    }
    // An index past the end reads as 0, which matches no continuation byte, so a cut-off sequence
    // such as a lone 0xE2 yields 0.
    const auto byte = [&](size_t index) { return index < text.size() ? static_cast<unsigned char>(text[index]) : 0; };
    switch (byte(0)) {
    case ' ':
    case '\t':
        return 1;
    case '\n':
    case '\v':
    case '\f':
    case '\r':
        return lineBreaks ? 1 : 0;
    case 0xC2:
        if (byte(1) == 0xA0) {
            return 2;  // U+00A0
        }
        return lineBreaks && byte(1) == 0x85 ? 2 : 0;  // U+0085
    case 0xE1:
        return byte(1) == 0x9A && byte(2) == 0x80 ? 3 : 0;  // U+1680
    case 0xE2:
        if (byte(1) == 0x80) {
            const unsigned char last = byte(2);
            if ((last >= 0x80 && last <= 0x8A) || last == 0xAF) {
                return 3;  // U+2000 to U+200A, U+202F
            }
            return lineBreaks && (last == 0xA8 || last == 0xA9) ? 3 : 0;  // U+2028, U+2029
        }
        return byte(1) == 0x81 && byte(2) == 0x9F ? 3 : 0;  // U+205F
    case 0xE3:
        return byte(1) == 0x80 && byte(2) == 0x80 ? 3 : 0;  // U+3000
    default:
        return 0;
    }
}

std::string_view trimmed(std::string_view text, bool lineBreaks)
{
    while (const size_t length = whitespaceLength(text, lineBreaks)) {
        text.remove_prefix(length);
    }
    bool removed = true;
    while (removed) {
        removed = false;
        // A trailing white-space character is one to three bytes long; a shorter tail is never
        // part of a longer character, since it would start with a continuation byte.
        for (size_t length = 1; length <= 3 && length <= text.size(); ++length) {
            // The match must fill the whole tail: for "a b" the two-byte tail " b" reports 1, not
            // 2, so the inner space stays.
            if (whitespaceLength(text.substr(text.size() - length), lineBreaks) == length) {
                text.remove_suffix(length);
                removed = true;
                break;
            }
        }
    }
    return text;
}

bool isBlank(std::string_view text)
{
    return trimmed(text, true).empty();
}

bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view lowerPrefix)
{
    if (text.size() < lowerPrefix.size()) {
        return false;
    }
    for (size_t i = 0; i < lowerPrefix.size(); ++i) {
        // Only `text` is lowered, so an upper-case letter in the prefix would never match.
        if (Ascii::toLower(text[i]) != lowerPrefix[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace corvane::MIME::TextScan
