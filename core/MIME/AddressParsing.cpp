/*
 * Turns the text of an address header into EmailAddress values. splitAddressList cuts it into
 * entries at separators outside quotes and angle brackets, parseAddress reads one entry as a name
 * with a bracketed address or as a bare address with an optional comment, and isSafeAddress
 * decides whether the address part is accepted. parseAddressList joins these steps and drops
 * entries that do not parse. It decodes encoded words in names last, so a comma or bracket that
 * appears through decoding cannot change how the text was split.
 */
#include "MIME/MIME.h"
#include "MIME/TextScan.h"

#include "Platform/Ascii.h"
#include "Platform/TextSegments.h"

#include <algorithm>

namespace corvane::MIME {

namespace {

std::optional<std::string> nameOrNone(std::string_view name)
{
    if (name.empty()) {
        return std::nullopt;
    }
    return std::string(name);
}

// One pass from left to right; inserted text is not searched again. `from` must not be empty, or
// `copied` would stop advancing and the loop would not end.
std::string replacedAll(std::string_view text, std::string_view from, std::string_view to)
{
    std::string result;
    result.reserve(text.size());
    std::size_t copied = 0;
    for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, copied)) {
        result.append(text.substr(copied, at - copied));
        result.append(to);
        copied = at + from.size();
    }
    result.append(text.substr(copied));
    return result;
}

}  // namespace

std::vector<std::string> splitAddressList(std::string_view text)
{
    std::vector<std::string> entries;
    std::string current;
    bool insideQuotes = false;
    bool escaped = false;
    int depth = 0;
    const auto finish = [&] {
        const std::string_view entry = TextScan::trimmed(current, true);
        if (!entry.empty()) {
            entries.emplace_back(entry);
        }
        current.clear();
    };
    // Whole user-perceived characters, so a quote or bracket that carries a combining mark is
    // an ordinary character, and CR LF stays one.
    for (const std::string_view character : TextSegments::graphemes(text)) {
        if (escaped) {
            current += character;
            escaped = false;
        } else if (character == "\\" && insideQuotes) {
            current += character;
            escaped = true;
        } else if (character == "\"") {
            current += character;
            insideQuotes = !insideQuotes;
        } else if (character == "<" && !insideQuotes) {
            current += character;
            ++depth;
        } else if (character == ">" && !insideQuotes) {
            current += character;
            // A stray ">" leaves the depth at 0; a negative depth would keep later separators from
            // matching `depth == 0`.
            depth = depth > 0 ? depth - 1 : 0;
        } else if ((character == "," || character == ";") && depth == 0 && !insideQuotes) {
            finish();
        } else {
            current += character;
        }
    }
    finish();
    return entries;
}

std::optional<EmailAddress> parseAddress(std::string_view entry)
{
    const std::size_t colon = entry.find(':');
    if (colon != std::string_view::npos && entry.find('<') == std::string_view::npos
        && entry.substr(0, colon).find('@') == std::string_view::npos) {
        entry.remove_prefix(colon + 1);
    }

    // The last "<" and ">" are taken, so a bracket inside a quoted name before them stays part of
    // the name.
    const std::size_t open = entry.rfind('<');
    const std::size_t close = entry.rfind('>');
    if (open != std::string_view::npos && close != std::string_view::npos && open < close) {
        const std::string_view address = TextScan::trimmed(entry.substr(open + 1, close - open - 1), false);
        std::string name(TextScan::trimmed(entry.substr(0, open), false));
        // The size check keeps a name that is a single quote character from counting as both the
        // opening and the closing quote.
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
            name = replacedAll(
                replacedAll(std::string_view(name).substr(1, name.size() - 2), "\\\"", "\""), "\\\\", "\\");
        }
        if (!isSafeAddress(address)) {
            return std::nullopt;
        }
        return EmailAddress{nameOrNone(name), std::string(address)};
    }

    std::string_view candidate = entry;
    std::string_view name;
    const std::size_t commentOpen = entry.find('(');
    const std::size_t commentClose = entry.rfind(')');
    if (commentOpen != std::string_view::npos && commentClose != std::string_view::npos && commentOpen < commentClose) {
        name = TextScan::trimmed(entry.substr(commentOpen + 1, commentClose - commentOpen - 1), false);
        candidate = entry.substr(0, commentOpen);
    }
    candidate = TextScan::trimmed(candidate, false);
    if (candidate.find(' ') != std::string_view::npos || !isSafeAddress(candidate)) {
        return std::nullopt;
    }
    return EmailAddress{nameOrNone(name), std::string(candidate)};
}

std::vector<EmailAddress> parseAddressList(std::string_view text)
{
    std::vector<EmailAddress> addresses;
    for (const std::string& entry : splitAddressList(text)) {
        if (auto address = parseAddress(entry)) {
            if (address->name) {
                // Decoding can leave an empty string, which must become no name again.
                address->name = nameOrNone(decodePhrase(*address->name));
            }
            addresses.push_back(std::move(*address));
        }
    }
    return addresses;
}

bool isSafeAddress(std::string_view address)
{
    if (address.find('@') == std::string_view::npos) {
        return false;
    }
    bool insideQuotes = false;
    bool escaped = false;
    for (const char c : address) {
        // Tested before the quote state, so a control character such as a line break is refused
        // inside quotes too.
        if (Ascii::isControl(c)) {
            return false;
        }
        if (escaped) {
            escaped = false;
        } else if (insideQuotes && c == '\\') {
            escaped = true;
        } else if (c == '"') {
            insideQuotes = !insideQuotes;
        } else if (!insideQuotes && std::string_view("<>,;").find(c) != std::string_view::npos) {
            return false;
        }
    }
    // An unclosed quote would swallow whatever is written after the address, such as the closing
    // ">".
    return !insideQuotes;
}

std::string decodePhrase(std::string_view phrase)
{
    std::string decoded = decodeEncodedWords(phrase);
    // Encoded words can carry line breaks and other control bytes past the header parser; each
    // becomes a space, so the words around it stay apart.
    std::replace_if(decoded.begin(), decoded.end(), Ascii::isControl, ' ');
    return decoded;
}

}  // namespace corvane::MIME
