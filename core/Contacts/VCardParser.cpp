/*
 * Turns vCard text into cards in one pass. parse joins physical lines into logical ones and hands
 * each to Reader::line, which splits it, tracks how deeply cards are nested and passes on the
 * properties of the outermost card. Reader::property then decodes the value, undoes its escapes,
 * cleans it and stores it in the card being built. That card joins the result only when its own
 * END arrives, so lines must be fed in file order.
 */
#include "Contacts/VCardParser.h"

#include "MIME/MIME.h"
#include "Platform/Ascii.h"
#include "Platform/Unicode.h"

#include <optional>
#include <string>

namespace corvane::VCardParser {

namespace {

// A logical line with its folded continuations may be a little longer than its value.
constexpr std::size_t maxLineBytes = maxValueBytes + 1024;

std::string_view trimAscii(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The first `separator` that stands outside double quotes (parameter values may quote ":" and ";").
std::size_t findUnquoted(std::string_view text, char separator)
{
    // An unclosed quote hides every separator after it, so the search finds none. In
    // EMAIL;X="a:b":c@d the colon returned is the one before c@d.
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') {
            quoted = !quoted;
        } else if (!quoted && text[i] == separator) {
            return i;
        }
    }
    return std::string_view::npos;
}

// The name is an upper-cased copy, but the parameters and the value are views into the line, valid
// only while that buffer is unchanged.
struct ContentLine {
    std::string name;
    std::vector<std::string_view> parameters;
    std::string_view value;
};

std::optional<ContentLine> split(std::string_view line)
{
    const std::size_t colon = findUnquoted(line, ':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    ContentLine result;
    result.value = line.substr(colon + 1);
    std::string_view head = line.substr(0, colon);
    std::size_t semicolon = findUnquoted(head, ';');
    std::string_view name = head.substr(0, semicolon);
    // "item1.EMAIL": the group prefix says nothing we use.
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) {
        name.remove_prefix(dot + 1);
    }
    result.name = Ascii::uppercased(trimAscii(name));
    // Each turn drops the part already taken and cuts the next; the last finds no semicolon and
    // takes the rest. "item1.EMAIL;TYPE=work;PREF=1:a@b" gives the name EMAIL and the parameters
    // "TYPE=work" and "PREF=1".
    while (semicolon != std::string_view::npos) {
        head.remove_prefix(semicolon + 1);
        semicolon = findUnquoted(head, ';');
        result.parameters.push_back(head.substr(0, semicolon));
    }
    return result;
}

// Needed while lines are still being joined, before split runs, because only quoted-printable
// values continue after a trailing "=". Searching the whole head covers both
// "ENCODING=QUOTED-PRINTABLE" and the bare word.
bool isQuotedPrintableHead(std::string_view line)
{
    const std::size_t colon = findUnquoted(line, ':');
    return colon != std::string_view::npos
        && Ascii::uppercased(line.substr(0, colon)).find("QUOTED-PRINTABLE") != std::string::npos;
}

// The value as UTF-8 text, or nothing for binary (base64) values.
std::optional<std::string> decode(const ContentLine& line)
{
    bool quotedPrintable = false;
    std::optional<std::string> charset;
    for (std::string_view parameter : line.parameters) {
        const std::size_t equals = parameter.find('=');
        const std::string key = Ascii::uppercased(trimAscii(parameter.substr(0, equals)));
        std::string value
            = equals == std::string_view::npos ? key : Ascii::uppercased(trimAscii(parameter.substr(equals + 1)));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        // A parameter without "=" is read as an encoding, the short form of 2.1, as in
        // "FN;QUOTED-PRINTABLE:".
        if (equals == std::string_view::npos || key == "ENCODING") {
            if (value == "QUOTED-PRINTABLE") {
                quotedPrintable = true;
            } else if (value == "B" || value == "BASE64") {
                return std::nullopt;
            }
        } else if (key == "CHARSET") {
            charset = value;
        }
    }
    // The transfer encoding is undone first, since the charset describes the bytes that result.
    const std::string bytes
        = quotedPrintable ? MIME::decodeQuotedPrintable(line.value, false) : std::string(line.value);
    return MIME::string(bytes, charset ? std::optional<std::string_view>(*charset) : std::nullopt);
}

// The components of a structured value split at unescaped ";", each with its escapes undone and
// the unescaped "," of a list turned into a space.
std::vector<std::string> components(std::string_view text)
{
    // Starting with one part means that parts[0] exists even for empty text, which callers rely
    // on. "Lee;Ann,Mary" gives "Lee" and "Ann Mary".
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            parts.back() += (next == 'n' || next == 'N') ? ' ' : next;
        } else if (c == ';') {
            parts.emplace_back();
        } else {
            parts.back() += c == ',' ? ' ' : c;
        }
    }
    return parts;
}

// For values without components: ";" and "," stay as they are, and a lone backslash at the end is
// kept.
std::string unescaped(std::string_view text)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            result += (next == 'n' || next == 'N') ? ' ' : next;
        } else {
            result += text[i];
        }
    }
    return result;
}

// Control characters become spaces, so no line break or escape sequence reaches a field or the
// recipient text; then trimmed.
std::string clean(std::string_view text)
{
    // Works on scalars because the bytes 0x80 to 0x9F also occur inside UTF-8 sequences, where
    // replacing them would break letters.
    std::u32string scalars = Unicode::scalars(text);
    for (char32_t& scalar : scalars) {
        if (scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F)) {
            scalar = U' ';
        }
    }
    return Unicode::trimmed(Unicode::utf8(scalars));
}

// An address that a recipient field can hold as it is: one "@" inside, no blanks, no characters
// that the address list syntax gives a meaning.
std::optional<std::string> address(std::string text)
{
    if (Ascii::startsWithIgnoringCase(text, "mailto:")) {
        text.erase(0, 7);
    }
    const std::size_t at = text.find('@');
    if (text.size() > 254 || at == std::string::npos || at == 0 || at + 1 == text.size()
        || text.find('@', at + 1) != std::string::npos) {
        return std::nullopt;
    }
    // The cast matters where char is signed: bytes of non-ASCII letters would be negative there
    // and be rejected as blanks.
    for (const char c : text) {
        if (static_cast<unsigned char>(c) <= 0x20
            || std::string_view("<>,;:\"()[]\\").find(c) != std::string_view::npos) {
            return std::nullopt;
        }
    }
    return text;
}

// Holds the state between logical lines. depth_ is 0 outside cards, 1 in the card being collected
// and higher inside a nested one, whose properties are ignored.
class Reader {
public:
    std::vector<VCard> cards;

    void line(std::string_view text)
    {
        const std::optional<ContentLine> parsed = split(text);
        if (!parsed) {
            return;
        }
        // Upper-cased only to compare the control words; property gets the value as written.
        const std::string value = Ascii::uppercased(trimAscii(parsed->value));
        if (parsed->name == "BEGIN" && value == "VCARD") {
            // A BEGIN inside a card that no AGENT announced: the card before never ended.
            if (depth_ <= 1 && !agentPending_) {
                depth_ = 0;
            }
            // At depth 0 a fresh card replaces whatever an unfinished one left behind. After an
            // announced agent the depth goes from 1 to 2 and the outer card is kept.
            if (depth_++ == 0) {
                card_ = VCard{};
            }
            agentPending_ = false;
            return;
        }
        // An announced agent card must begin on the next line that parses; another property there
        // cancels the wait.
        agentPending_ = false;
        if (parsed->name == "END" && value == "VCARD") {
            // The depth falls before the limit is tested, so nesting stays right once the list is
            // full. A stray END at depth 0 changes nothing.
            if (depth_ > 0 && --depth_ == 0 && cards.size() < maxCardsPerFile) {
                cards.push_back(std::move(card_));
            }
            return;
        }
        if (depth_ != 1) {
            return;
        }
        if (parsed->name == "AGENT") {
            // 2.1 puts the agent's card inline, on the same line or from the next one.
            if (value == "BEGIN:VCARD") {
                ++depth_;
            } else if (value.empty()) {
                agentPending_ = true;
            }
            return;
        }
        property(*parsed);
    }

private:
    void property(const ContentLine& parsed)
    {
        // Name and size are tested before decoding, so no work goes into unwanted or oversized
        // values.
        const bool wanted = parsed.name == "FN" || parsed.name == "N" || parsed.name == "ORG" || parsed.name == "EMAIL";
        if (!wanted || parsed.value.size() > maxValueBytes) {
            return;
        }
        const std::optional<std::string> text = decode(parsed);
        if (!text) {
            return;
        }
        // The first value that is not empty after cleaning wins; one that cleans to nothing leaves
        // the place open.
        if (parsed.name == "FN" && card_.formattedName.empty()) {
            card_.formattedName = clean(unescaped(*text));
        } else if (parsed.name == "N" && card_.givenName.empty() && card_.familyName.empty()) {
            // N puts the family name first: "Lee;Ann" is Ann Lee, and "Lee" alone leaves the given
            // name empty.
            const std::vector<std::string> parts = components(*text);
            card_.familyName = clean(parts[0]);
            card_.givenName = parts.size() > 1 ? clean(parts[1]) : std::string();
        } else if (parsed.name == "ORG" && card_.organization.empty()) {
            card_.organization = clean(components(*text)[0]);
        } else if (parsed.name == "EMAIL" && card_.emails.size() < maxEmailsPerCard) {
            // The address is checked in its final form, and a rejected one takes no place in the
            // limit.
            if (std::optional<std::string> email = address(clean(unescaped(*text)))) {
                card_.emails.push_back(std::move(*email));
            }
        }
    }

    VCard card_;
    int depth_ = 0;
    bool agentPending_ = false;
};

}  // namespace

std::vector<VCard> parse(std::string_view text) noexcept
{
    // Declared outside the try block so that finished cards survive an exception.
    Reader reader;
    try {
        std::string logical;
        bool tooLong = false;
        bool quotedPrintable = false;
        const auto flush = [&] {
            if (!logical.empty() && !tooLong) {
                reader.line(logical);
            }
            logical.clear();
            tooLong = false;
        };
        while (!text.empty()) {
            const std::size_t end = text.find('\n');
            std::string_view physical = text.substr(0, end);
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
            if (!physical.empty() && physical.back() == '\r') {
                physical.remove_suffix(1);
            }
            const bool folded = !physical.empty() && (physical.front() == ' ' || physical.front() == '\t');
            // 2.1's quoted-printable values continue after a soft break ("=" at the end).
            const bool softBreak = quotedPrintable && !logical.empty() && logical.back() == '=';
            if ((folded || softBreak) && !logical.empty()) {
                // A soft break loses its "=", while a fold loses just one leading blank: "FN:Ann"
                // followed by a line of two spaces and "Lee" gives "FN:Ann Lee".
                if (softBreak && !folded) {
                    logical.pop_back();
                } else {
                    physical.remove_prefix(1);
                }
                if (logical.size() + physical.size() > maxLineBytes) {
                    // Stays set until the next flush, so the rest of the line is swallowed and the
                    // whole of it dropped, not cut short.
                    tooLong = true;
                } else if (!tooLong) {
                    logical += physical;
                }
                continue;
            }
            // Only a line that continues nothing shows that the one before is complete.
            flush();
            if (physical.size() > maxLineBytes) {
                tooLong = true;
                // A placeholder that is not empty, so that folded lines after this one still count
                // as its continuation and are dropped with it.
                logical = " ";
                continue;
            }
            logical = physical;
            quotedPrintable = isQuotedPrintableHead(logical);
        }
        // The last line has no successor to flush it.
        flush();
    } catch (...) {
        // Out of memory at worst: the cards read so far stand.
    }
    // A member of a local object is not moved implicitly, and a copy could throw out of this
    // noexcept function.
    return std::move(reader.cards);
}

}  // namespace corvane::VCardParser
