/*
 * Finds one parameter of a structured header, such as a file name, in its plain, encoded or
 * numbered form. parameterValue collects the matching entries into a map of pieces ordered by
 * number, then joins them and converts the bytes to text with `string`. An extended value, one
 * that has a piece 0, takes precedence over the plain one. percentDecoded and splitCharset undo
 * the encoding of single pieces.
 */
#include "MIME/MIME.h"

#include "Platform/Ascii.h"

#include <charconv>
#include <map>

namespace corvane::MIME {

namespace {

// Percent-encoded bytes undone; a "%" without two hexadecimal digits stays as written.
std::string percentDecoded(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie within the text. "%C3" gives 12 * 16 + 3 = 195, one byte of a
        // character that may need several.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = Ascii::hexValue(text[i + 1]);
            const int low = Ascii::hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    return bytes;
}

// The value is a view into the caller's parameter list, which outlives the pieces.
struct Piece {
    std::string_view value;
    bool encoded = false;
};

// "charset'language'text": the charset and where the text begins; nothing without both quotes.
std::optional<std::pair<std::string_view, std::string_view>> splitCharset(std::string_view value)
{
    // "utf-8'en'na%C3%AFve" yields "utf-8" and "na%C3%AFve"; the language between the quotes is
    // dropped.
    const std::size_t first = value.find('\'');
    const std::size_t second = first == std::string_view::npos ? first : value.find('\'', first + 1);
    if (second == std::string_view::npos) {
        return std::nullopt;
    }
    return std::pair{value.substr(0, first), value.substr(second + 1)};
}

}  // namespace

std::optional<std::string> parameterValue(const std::vector<HeaderParameter>& parameters, std::string_view name)
{
    std::optional<std::string_view> plain;
    std::map<unsigned, Piece> pieces;
    for (const HeaderParameter& parameter : parameters) {
        const std::string_view key = parameter.name;
        // A prefix test, because the key may be "name", "name*", "name*1" or "name*1*". What
        // follows the prefix decides below, and a longer name without "*" is skipped.
        if (!Ascii::startsWithIgnoringCase(key, name)) {
            continue;
        }
        std::string_view rest = key.substr(name.size());
        if (rest.empty()) {
            if (!plain) {
                plain = parameter.value;
            }
            continue;
        }
        if (rest.front() != '*') {
            continue;
        }
        rest.remove_prefix(1);
        if (rest.empty()) {
            // "name*" is one piece, encoded, and stands for the whole value.
            pieces.insert_or_assign(0, Piece{parameter.value, true});
            // Numbered pieces seen earlier would otherwise be appended to a value that is already
            // complete.
            pieces.erase(pieces.upper_bound(0), pieces.end());
            break;
        }
        const bool encoded = rest.back() == '*';
        if (encoded) {
            rest.remove_suffix(1);
        }
        unsigned number = 0;
        // The number must use up all the remaining characters; an empty rest, a sign or a number
        // too large for `unsigned` skips the parameter.
        const auto [end, failure] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
        // RFC 2231 section 3: piece numbers have no leading zeros.
        if (failure != std::errc() || end != rest.data() + rest.size() || (rest.size() > 1 && rest.front() == '0')) {
            continue;
        }
        // The first piece with a given number wins; later duplicates are ignored.
        pieces.try_emplace(number, Piece{parameter.value, encoded});
    }
    if (!pieces.contains(0)) {
        return plain ? std::optional<std::string>(*plain) : std::nullopt;
    }

    std::optional<std::string_view> charset;
    std::string bytes;
    unsigned expected = 0;
    for (const auto& [number, piece] : pieces) {
        // The map runs in ascending order, so the first gap ends the value: from pieces 0, 1 and
        // 3, the first two are used.
        if (number != expected++) {
            break;
        }
        std::string_view value = piece.value;
        // The charset prefix stands in piece 0 only; quotes in later pieces are ordinary text.
        if (number == 0 && piece.encoded) {
            if (const auto split = splitCharset(value)) {
                charset = split->first.empty() ? std::optional<std::string_view>() : split->first;
                value = split->second;
            }
        }
        // Raw bytes are joined first and converted once at the end, so a character whose bytes are
        // split between two pieces survives.
        bytes += piece.encoded ? percentDecoded(value) : std::string(value);
    }
    return string(bytes, charset);
}

}  // namespace corvane::MIME
