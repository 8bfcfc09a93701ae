#include "Storage/FTSQuery.h"

#include <vector>

namespace corvane::FTSQuery {

namespace {

struct CodePoint {
    char32_t value;
    std::size_t length;
    bool valid;
};

CodePoint decodeUtf8(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t index) { return static_cast<unsigned char>(text[index]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    // Sequence length, payload bits of the lead byte, and the smallest value that needs the length.
    struct Form {
        std::size_t length;
        unsigned char payloadMask;
        char32_t minimum;
    };
    Form form{};
    if ((lead & 0xe0) == 0xc0) {
        form = {2, 0x1f, 0x80};
    } else if ((lead & 0xf0) == 0xe0) {
        form = {3, 0x0f, 0x800};
    } else if ((lead & 0xf8) == 0xf0) {
        form = {4, 0x07, 0x10000};
    } else {
        return {0, 1, false};
    }
    const std::size_t length = form.length;
    char32_t value = lead & form.payloadMask;
    if (at + length > text.size()) {
        return {0, 1, false};
    }
    for (std::size_t index = 1; index < length; ++index) {
        if ((byte(at + index) & 0xc0) != 0x80) {
            return {0, 1, false};
        }
        value = (value << 6) | (byte(at + index) & 0x3f);
    }
    if (value < form.minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) {
        return {0, 1, false};
    }
    return {value, length, true};
}

// The Unicode White_Space characters, and NUL: SQLite reads a match expression only up to its
// first NUL, so one left inside a string would leave that string unterminated.
bool separatesPieces(char32_t c)
{
    return c == 0 || (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}

// Punctuation and symbols people type or paste into a search field: ASCII, Latin-1, general
// punctuation (typographic quotes, dashes, ellipsis), CJK and full-width punctuation. The
// tokeniser keeps none of them, so a piece made only of these holds no word. Anything else
// counts as a possible word; a piece the tokeniser still drops entirely matches nothing there.
bool isPunctuation(char32_t c)
{
    if (c < 0x80) {
        const bool alphanumeric = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        return !alphanumeric;
    }
    if (c <= 0xbf) {
        // Latin-1 letters and numbers among the signs: ª ² ³ µ ¹ º ¼ ½ ¾.
        return !(
            c == 0xaa || c == 0xb2 || c == 0xb3 || c == 0xb5 || c == 0xb9 || c == 0xba || (c >= 0xbc && c <= 0xbe));
    }
    return c == 0xd7 || c == 0xf7 || (c >= 0x2000 && c <= 0x206f) || (c >= 0x3000 && c <= 0x3004)
        || (c >= 0x3008 && c <= 0x3020) || (c >= 0xff01 && c <= 0xff0f) || (c >= 0xff1a && c <= 0xff20)
        || (c >= 0xff3b && c <= 0xff40) || (c >= 0xff5b && c <= 0xff65);
}

struct Piece {
    std::string text;
    bool holdsWord = false;
};

}  // namespace

std::optional<std::string> make(std::string_view text)
{
    std::vector<Piece> pieces;
    bool inPiece = false;
    for (std::size_t at = 0; at < text.size();) {
        const CodePoint c = decodeUtf8(text, at);
        const std::string_view bytes = text.substr(at, c.length);
        at += c.length;
        if (c.valid && separatesPieces(c.value)) {
            inPiece = false;
            continue;
        }
        if (!inPiece) {
            pieces.emplace_back();
            inPiece = true;
        }
        Piece& piece = pieces.back();
        // A doubled quote is a literal quote inside an FTS5 string.
        piece.text += bytes == "\"" ? std::string_view("\"\"") : bytes;
        piece.holdsWord = piece.holdsWord || !c.valid || !isPunctuation(c.value);
    }

    bool anyWord = false;
    for (const Piece& piece : pieces) {
        anyWord = anyWord || piece.holdsWord;
    }
    if (!anyWord) {
        return std::nullopt;
    }
    std::string expression;
    for (const Piece& piece : pieces) {
        if (!expression.empty()) {
            expression += ' ';
        }
        expression += '"' + piece.text + '"';
    }
    expression += '*';
    return expression;
}

}  // namespace corvane::FTSQuery
