/*
 * Decodes the text encodings of mail headers and bodies into UTF-8 and normalizes subjects for
 * comparison. decodeEncodedWords finds each encoded word, undoes its Base64 or quoted-printable
 * layer and passes the bytes to `string`, which applies the declared charset. `string` returns
 * text for any input by falling back to UTF-8 and then to Latin-1. The functions keep no state
 * between calls.
 */
#include "MIME/MIME.h"

#include "Coding/Base64.h"
#include "MIME/TextScan.h"

#include "Platform/Ascii.h"
#include "Platform/TextCodec.h"
#include "Platform/Unicode.h"

#include <array>

namespace corvane::MIME {

using namespace TextScan;

namespace {

using Ascii::hexValue;

// The views point into the searched text, which must outlive the struct.
struct EncodedWord {
    size_t begin = 0;
    size_t end = 0;  // one past the closing "?="
    std::string_view charset;
    char encoding = 0;
    std::string_view encodedText;
};

// Matches "=?charset?B|Q?text?=" at `start`, where text[start] is "=" and text[start + 1] is "?".
// Neither the charset nor the text may hold "?", so the first "?" after each closes it and
// there is never more than one way to match.
std::optional<EncodedWord> encodedWordAt(std::string_view text, size_t start)
{
    const size_t charsetBegin = start + 2;
    const size_t charsetEnd = text.find('?', charsetBegin);
    // The last test guarantees that the encoding letter and the "?" after it can be read. An empty
    // charset is no match.
    if (charsetEnd == std::string_view::npos || charsetEnd == charsetBegin || charsetEnd + 2 >= text.size()) {
        return std::nullopt;
    }
    const char encoding = text[charsetEnd + 1];
    if ((encoding != 'B' && encoding != 'b' && encoding != 'Q' && encoding != 'q') || text[charsetEnd + 2] != '?') {
        return std::nullopt;
    }
    const size_t textBegin = charsetEnd + 3;
    const size_t textEnd = text.find('?', textBegin);
    if (textEnd == std::string_view::npos || textEnd + 1 >= text.size() || text[textEnd + 1] != '=') {
        return std::nullopt;
    }
    // For "=?utf-8?Q?a_b?=" at 0, the charset ends at 7, the text runs from 10 to 13 and the word
    // ends at 15.
    return EncodedWord{start, textEnd + 2, text.substr(charsetBegin, charsetEnd - charsetBegin), encoding,
        text.substr(textBegin, textEnd - textBegin)};
}

// The leftmost encoded word that starts at or after `from`.
std::optional<EncodedWord> nextEncodedWord(std::string_view text, size_t from)
{
    // After a failed match the search moves on by one character, so a real word that begins inside
    // a broken one is still found.
    for (size_t start = text.find("=?", from); start != std::string_view::npos; start = text.find("=?", start + 1)) {
        if (auto word = encodedWordAt(text, start)) {
            return word;
        }
    }
    return std::nullopt;
}

std::string latin1ToUtf8(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text.push_back(c);
        } else {
            // Latin-1 bytes equal their code points, so two UTF-8 bytes are enough: 0xE9 becomes
            // 0xC3 0xA9. No byte can fail, which makes this fit as a last resort.
            text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return text;
}

}  // namespace

std::string decodeEncodedWords(std::string_view text)
{
    if (text.find("=?") == std::string_view::npos) {
        return std::string(text);
    }
    std::string result;
    result.reserve(text.size());
    size_t position = 0;
    // White space before the first word is ordinary text and is kept; the rule below concerns gaps
    // between two words.
    bool first = true;
    while (const auto word = nextEncodedWord(text, position)) {
        const std::string_view gap = text.substr(position, word->begin - position);
        // RFC 2047 section 6.2: white space between adjacent encoded words is not displayed.
        if (first || !isBlank(gap)) {
            result += gap;
        }
        first = false;

        std::optional<std::string> bytes;
        if (word->encoding == 'B' || word->encoding == 'b') {
            bytes = Base64::decode(word->encodedText);
        } else {
            std::string encoded(word->encodedText);
            for (char& c : encoded) {
                // Done before the "=" sequences are decoded, so an underscore written as "=5F"
                // stays an underscore.
                if (c == '_') {
                    c = ' ';
                }
            }
            bytes = decodeQuotedPrintable(encoded, true);
        }
        if (bytes) {
            result += string(*bytes, word->charset);
        } else {
            // Base64 that does not decode is shown as it was written instead of being lost.
            result += text.substr(word->begin, word->end - word->begin);
        }
        position = word->end;
    }
    result += text.substr(position);
    return result;
}

// Malformed input is kept, not refused. `header` switches off the removal of soft line breaks,
// which belong to message bodies.
std::string decodeQuotedPrintable(std::string_view text, bool header)
{
    std::string bytes;
    bytes.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '=') {
            bytes.push_back(c);
            ++i;
            continue;
        }
        // "=41" gives 4 * 16 + 1 = 65, the letter "A"; digits of either case are accepted if
        // hexValue takes them.
        if (i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes.push_back(static_cast<char>(high * 16 + low));
                i += 3;
                continue;
            }
        }
        // A "=" at the end of a line joins it to the next, so the "=" and the LF or CR LF are both
        // dropped.
        if (!header) {
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                i += 2;
                continue;
            }
            if (i + 2 < text.size() && text[i + 1] == '\r' && text[i + 2] == '\n') {
                i += 3;
                continue;
            }
        }
        // A "=" that starts nothing valid is literal, and the characters after it are read
        // normally.
        bytes.push_back('=');
        ++i;
    }
    return bytes;
}

std::string string(std::string_view bytes, std::optional<std::string_view> charset)
{
    std::string_view name = charset.value_or("utf-8");
    // Charset names may arrive with their quotes or padding, which would keep the codec from
    // recognizing them.
    while (!name.empty() && (name.front() == '"' || name.front() == ' ')) {
        name.remove_prefix(1);
    }
    while (!name.empty() && (name.back() == '"' || name.back() == ' ')) {
        name.remove_suffix(1);
    }
    if (auto text = TextCodec::decode(bytes, Ascii::lowercased(name))) {
        return std::move(*text);
    }
    // Mail often declares the wrong character set; valid UTF-8 is the likeliest truth.
    if (Unicode::isValidUtf8(bytes)) {
        return std::string(bytes);
    }
    // Reached when neither the declared charset nor UTF-8 fits the bytes, so the caller still gets
    // valid UTF-8.
    return latin1ToUtf8(bytes);
}

std::string normalizedSubject(std::string_view subject)
{
    static constexpr std::array<std::string_view, 7> prefixes{"re:", "sv:", "aw:", "fw:", "fwd:", "vb:", "vs:"};

    // The prefixes are ASCII, and no non-ASCII character lower-cases to one of their letters,
    // so comparing bytes without regard to ASCII case matches the lower-cased subject.
    std::string_view rest = trimmed(subject, false);
    bool changed = true;
    // Repeats until a full pass removes nothing, since prefixes stack in any order. In "Fwd: Re:
    // Hello" the first pass strips "Fwd:", the second "Re:", and the result is "hello". Each
    // removal shortens the text, so the loop ends.
    while (changed) {
        changed = false;
        for (const std::string_view prefix : prefixes) {
            if (Ascii::startsWithIgnoringCase(rest, prefix)) {
                rest = trimmed(rest.substr(prefix.size()), false);
                changed = true;
            }
        }
    }
    return Unicode::lowercasedRepairing(rest);
}

}  // namespace corvane::MIME
