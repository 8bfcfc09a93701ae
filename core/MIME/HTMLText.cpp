/*
 * Reduces HTML to readable text by a chain of passes, each of which reads the whole text and
 * returns a new string. plainText fixes their order: whole elements and comments go first, then
 * tags that stand for layout become line feeds or bullets, then the remaining tags are removed,
 * then character references are decoded, and white space is tidied last. The tag passes share
 * replacingTags, which walks the "<" characters and leaves the decision to a matcher, and
 * ForwardSearch, which remembers the last hit so that unclosed tags do not cause repeated scans.
 * decodeEntities also works on its own.
 */
#include "MIME/HTMLText.h"

#include "MIME/TextScan.h"
#include "Platform/Ascii.h"
#include "Platform/Unicode.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

// Each step below does what one regular-expression replacement would do, as a single scan.
// A backtracking engine needs quadratic time on hostile mail (thousands of unclosed "<script"
// tags) and recursion on nested markup; these scans need neither.
namespace corvane::HTMLText {

namespace {

// Also the answer of a matcher that declines a "<".
constexpr std::size_t npos = std::string_view::npos;

// Called at every "<" of the text, so it stays in this file where it can be inlined.
bool equalsIgnoringAsciiCase(std::string_view text, std::size_t at, std::string_view lower)
{
    // The first test keeps the subtraction from wrapping when `at` lies past the end. Callers pass
    // `at + 1` without checking it themselves.
    if (at > text.size() || text.size() - at < lower.size()) {
        return false;
    }
    for (std::size_t i = 0; i < lower.size(); ++i) {
        if (Ascii::toLower(text[at + i]) != lower[i]) {
            return false;
        }
    }
    return true;
}

// The first occurrence of a needle at or after a position. Answers are cached, so a series of
// queries whose positions never decrease scans the text once.
class ForwardSearch {
public:
    // Keeps views only, so both the text and the needle must outlive the object. With `ignoreCase`
    // the needle must already be lower case, because only the text is folded.
    ForwardSearch(std::string_view text, std::string_view lowerNeedle, bool ignoreCase)
        : text_(text)
        , needle_(lowerNeedle)
        , ignoreCase_(ignoreCase)
    {
    }

    std::size_t next(std::size_t from)
    {
        // The last answer holds for any position between the one it was searched from and the hit.
        // If next(5) found 20, next(12) returns 20 without scanning, while next(21) scans again. A
        // cached npos holds for every later position, which keeps a run of unclosed tags cheap.
        if (searched_ && from >= searchedFrom_ && (found_ == npos || found_ >= from)) {
            return found_;
        }
        searched_ = true;
        searchedFrom_ = from;
        found_ = scan(from);
        return found_;
    }

private:
    std::size_t scan(std::size_t from) const
    {
        if (!ignoreCase_) {
            return text_.find(needle_, from);
        }
        // Needles start with a character that has no case ("<", "-").
        for (std::size_t at = text_.find(needle_.front(), from); at != npos; at = text_.find(needle_.front(), at + 1)) {
            if (equalsIgnoringAsciiCase(text_, at, needle_)) {
                return at;
            }
        }
        return npos;
    }

    std::string_view text_;
    std::string_view needle_;
    bool ignoreCase_;
    bool searched_ = false;
    std::size_t searchedFrom_ = 0;
    std::size_t found_ = npos;
};

// "(?is)<(script|style|head|title)[^>]*>.*?</\1>" replaced by nothing.
std::string withoutHiddenElements(std::string_view text)
{
    // The two arrays run in parallel: names[k] is closed by closers[k], and closing[k] searches
    // for it.
    static constexpr std::array<std::string_view, 4> names{"script", "style", "head", "title"};
    static constexpr std::array<std::string_view, 4> closers{"</script>", "</style>", "</head>", "</title>"};
    ForwardSearch tagEnd(text, ">", false);
    // Each closer has its own search because each has its own last hit; a shared one would lose
    // its cache whenever the element name changed.
    std::array<ForwardSearch, 4> closing{ForwardSearch(text, closers[0], true), ForwardSearch(text, closers[1], true),
        ForwardSearch(text, closers[2], true), ForwardSearch(text, closers[3], true)};

    std::string result;
    result.reserve(text.size());
    std::size_t copied = 0;
    std::size_t at = text.find('<');
    while (at != npos) {
        // Unless an element is removed, the walk goes on right after this "<", so tags nested in
        // an unclosed element are still examined.
        std::size_t resume = at + 1;
        for (std::size_t k = 0; k < names.size(); ++k) {
            if (!equalsIgnoringAsciiCase(text, at + 1, names[k])) {
                continue;
            }
            const std::size_t openEnd = tagEnd.next(at + 1 + names[k].size());
            if (openEnd == npos) {
                break;
            }
            // The search starts after the ">" of the opening tag. Without a closer nothing is cut
            // here, and the content stays as text; otherwise an unclosed "<title>" would swallow
            // the rest of the message.
            const std::size_t close = closing[k].next(openEnd + 1);
            if (close != npos) {
                // For "a<style>b</style>c", `at` is 1, `openEnd` 7 and `close` 9, so "a" is
                // appended and `copied` becomes 9 + 8 = 17, the index of "c".
                result.append(text.substr(copied, at - copied));
                copied = close + closers[k].size();
                resume = copied;
            }
            // No name is a prefix of another, so once one has matched the rest cannot.
            break;
        }
        at = text.find('<', resume);
    }
    result.append(text.substr(copied));
    return result;
}

// "(?s)<!--.*?-->" replaced by nothing.
std::string withoutComments(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    std::size_t copied = 0;
    for (std::size_t open = text.find("<!--"); open != npos; open = text.find("<!--", copied)) {
        // Starts past the four opening characters, so their dashes cannot serve as the end:
        // "<!-->" alone does not close itself.
        const std::size_t close = text.find("-->", open + 4);
        if (close == npos) {
            // If no "-->" follows this opener, none follows a later one either, so stopping loses
            // nothing and avoids searching to the end once per opener.
            break;
        }
        result.append(text.substr(copied, open - copied));
        copied = close + 3;
    }
    result.append(text.substr(copied));
    return result;
}

// Calls `match(text, at)` at every "<"; it returns the end of a match starting there (one past
// its last byte) and appends the replacement, or returns npos to keep the "<".
template <class Matcher>
std::string replacingTags(std::string_view text, Matcher match)
{
    std::string result;
    result.reserve(text.size());
    std::size_t copied = 0;
    std::size_t at = text.find('<');
    while (at != npos) {
        std::string replacement;
        const std::size_t end = match(at, replacement);
        if (end == npos) {
            // A declined "<" is not copied here; it stays in the stretch from `copied` onwards and
            // is written with the next append.
            at = text.find('<', at + 1);
            continue;
        }
        result.append(text.substr(copied, at - copied));
        result += replacement;
        copied = end;
        // Continues after the match in the source, so replacements are not examined again and the
        // matcher sees strictly increasing positions, as ForwardSearch needs to stay linear.
        at = text.find('<', end);
    }
    result.append(text.substr(copied));
    return result;
}

// "(?i)<br\s*/?>" replaced by a line feed.
std::string withLineBreaks(std::string_view text)
{
    return replacingTags(text, [text](std::size_t at, std::string& replacement) {
        if (!equalsIgnoringAsciiCase(text, at + 1, "br")) {
            return npos;
        }
        // The match on "br" proves that at + 3 is within the text, so the substr below cannot
        // throw. Whatever follows must be white space, an optional slash and ">", which rules out
        // names that merely begin with "br".
        std::size_t end = at + 3;
        while (const std::size_t length = MIME::TextScan::whitespaceLength(text.substr(end), true)) {
            end += length;
        }
        if (end < text.size() && text[end] == '/') {
            ++end;
        }
        if (end >= text.size() || text[end] != '>') {
            return npos;
        }
        replacement = "\n";
        return end + 1;
    });
}

// "(?i)</(p|div|tr|li|h[1-6]|blockquote|table)>" replaced by a line feed.
std::string withBlockEnds(std::string_view text)
{
    static constexpr std::array<std::string_view, 12> names{
        "p", "div", "tr", "li", "h1", "h2", "h3", "h4", "h5", "h6", "blockquote", "table"};
    return replacingTags(text, [text](std::size_t at, std::string& replacement) {
        if (at + 1 >= text.size() || text[at + 1] != '/') {
            return npos;
        }
        for (const std::string_view name : names) {
            const std::size_t end = at + 2 + name.size();
            // The ">" has to follow the name at once, so "</pre>" is not taken for "</p>" and the
            // order of the names does not matter.
            if (end < text.size() && text[end] == '>' && equalsIgnoringAsciiCase(text, at + 2, name)) {
                replacement = "\n";
                return end + 1;
            }
        }
        return npos;
    });
}

// "(?i)<li[^>]*>" replaced by a bullet and a space.
std::string withBullets(std::string_view text)
{
    // Lives outside the matcher and is captured by reference, so its cached hit carries over from
    // one tag to the next.
    ForwardSearch tagEnd(text, ">", false);
    return replacingTags(text, [text, &tagEnd](std::size_t at, std::string& replacement) {
        if (!equalsIgnoringAsciiCase(text, at + 1, "li")) {
            return npos;
        }
        const std::size_t end = tagEnd.next(at + 3);
        if (end == npos) {
            return npos;
        }
        replacement = "\u2022 ";
        return end + 1;
    });
}

// "<[^>]+>" replaced by nothing.
std::string withoutTags(std::string_view text)
{
    ForwardSearch tagEnd(text, ">", false);
    return replacingTags(text, [text, &tagEnd](std::size_t at, std::string&) {
        // The pattern wants at least one character between the brackets, so "<>" stays as text.
        // This also makes it right to look for the ">" from at + 2.
        if (at + 1 >= text.size() || text[at + 1] == '>') {
            return npos;
        }
        // A "<" with no ">" anywhere after it is kept, as in "1 < 2".
        const std::size_t end = tagEnd.next(at + 2);
        return end == npos ? npos : end + 1;
    });
}

std::string replacingAll(std::string_view text, std::string_view from, std::string_view to)
{
    // Returns early when there is nothing to replace, the usual case for most of the names
    // decodeEntities tries. `from` must not be empty, or the loop below would not advance.
    std::size_t at = text.find(from);
    if (at == npos) {
        return std::string(text);
    }
    std::string result;
    result.reserve(text.size());
    std::size_t copied = 0;
    for (; at != npos; at = text.find(from, copied)) {
        result.append(text.substr(copied, at - copied));
        result += to;
        copied = at + from.size();
    }
    result.append(text.substr(copied));
    return result;
}

// "[ \t]+\n" replaced by a line feed.
std::string withoutTrailingBlanks(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] != ' ' && text[at] != '\t') {
            result += text[at++];
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && (text[end] == ' ' || text[end] == '\t')) {
            ++end;
        }
        // Blanks are dropped just before a line feed; those between words or at the very end are
        // copied unchanged.
        if (end == text.size() || text[end] != '\n') {
            result.append(text.substr(at, end - at));
        }
        at = end;
    }
    return result;
}

// "\n{3,}" replaced by two line feeds.
std::string withShortBlankRuns(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] != '\n') {
            result += text[at++];
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && text[end] == '\n') {
            ++end;
        }
        // Runs of one or two line feeds keep their length and longer ones shrink to two, so
        // "a\n\n\n\nb" becomes "a\n\nb" with one blank line.
        result.append(end - at >= 3 ? 2 : end - at, '\n');
        at = end;
    }
    return result;
}

int digitValue(char c, bool hexadecimal)
{
    if (hexadecimal) {
        return Ascii::hexValue(c);
    }
    return Ascii::isDigit(c) ? c - '0' : -1;
}

bool isHexDigit(char c)
{
    return digitValue(c, true) >= 0;
}

// The Unicode scalar the digits name, or nothing: a digit outside the base, a value past 32
// bits, a surrogate or a value past U+10FFFF.
std::optional<char32_t> scalarValue(std::string_view digits, bool hexadecimal)
{
    // Before each step the value fits in 32 bits, so multiplying by 16 and adding a digit cannot
    // overflow 64 bits, however many digits there are.
    const std::uint64_t base = hexadecimal ? 16 : 10;
    std::uint64_t value = 0;
    for (const char c : digits) {
        const int digit = digitValue(c, hexadecimal);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * base + static_cast<std::uint64_t>(digit);
        if (value > UINT32_MAX) {
            return std::nullopt;
        }
    }
    if (value >= 0x110000 || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    return static_cast<char32_t>(value);
}

// "&#(x?)([0-9a-fA-F]+);", each match replaced by its character or by nothing.
std::string withNumericReferences(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    std::size_t copied = 0;
    std::size_t at = text.find("&#");
    while (at != npos) {
        std::size_t digits = at + 2;
        const bool hexadecimal = digits < text.size() && text[digits] == 'x';
        if (hexadecimal) {
            ++digits;
        }
        std::size_t end = digits;
        // Hexadecimal digits are accepted in the decimal form as well. "&#4A;" is therefore
        // matched as a whole, then refused by scalarValue because "A" is no decimal digit, and
        // disappears.
        while (end < text.size() && isHexDigit(text[end])) {
            ++end;
        }
        // Without a digit or the final ";" this is ordinary text and stays as written.
        if (end == digits || end >= text.size() || text[end] != ';') {
            at = text.find("&#", at + 1);
            continue;
        }
        result.append(text.substr(copied, at - copied));
        // "&#65;" and "&#x41;" both give 65, which is "A". With no scalar nothing is appended, yet
        // `copied` still moves past the reference.
        if (const auto scalar = scalarValue(text.substr(digits, end - digits), hexadecimal)) {
            result += Unicode::utf8(std::u32string_view(&*scalar, 1));
        }
        copied = end + 1;
        at = text.find("&#", copied);
    }
    result.append(text.substr(copied));
    return result;
}

}  // namespace

std::string decodeEntities(std::string_view text)
{
    // In the order they are replaced; "&amp;" last, so that its "&" never starts another.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 25> named{{
        {"&nbsp;", "\u00A0"},
        {"&lt;", "<"},
        {"&gt;", ">"},
        {"&quot;", "\""},
        {"&#39;", "'"},
        {"&apos;", "'"},
        {"&auml;", "\u00E4"},
        {"&ouml;", "\u00F6"},
        {"&aring;", "\u00E5"},
        {"&Auml;", "\u00C4"},
        {"&Ouml;", "\u00D6"},
        {"&Aring;", "\u00C5"},
        {"&eacute;", "\u00E9"},
        {"&hellip;", "\u2026"},
        {"&ndash;", "\u2013"},
        {"&mdash;", "\u2014"},
        {"&rsquo;", "\u2019"},
        {"&lsquo;", "\u2018"},
        {"&rdquo;", "\u201D"},
        {"&ldquo;", "\u201C"},
        {"&copy;", "\u00A9"},
        {"&euro;", "\u20AC"},
        {"&zwnj;", ""},
        {"&shy;", ""},
        {"&amp;", "&"},
    }};
    if (text.find('&') == npos) {
        return std::string(text);
    }
    // Numeric references go before the named ones, so "&amp;#65;" ends as "&#65;" and is not
    // decoded a second time into "A".
    std::string result = withNumericReferences(text);
    for (const auto& [reference, replacement] : named) {
        result = replacingAll(result, reference, replacement);
    }
    return result;
}

std::string plainText(std::string_view fromHTML)
{
    // Hidden elements go before withoutTags, which would remove their tags but leave scripts and
    // style rules in the text.
    std::string text = withoutHiddenElements(fromHTML);
    text = withoutComments(text);
    // This pass and the next two must run before withoutTags, which would otherwise remove the
    // tags they turn into line feeds and bullets.
    text = withLineBreaks(text);
    text = withBlockEnds(text);
    text = withBullets(text);
    text = withoutTags(text);
    // Decoded after the tags are gone, so "&lt;b&gt;" reaches the reader as "<b>" instead of being
    // removed as a tag.
    text = decodeEntities(text);
    // Follows the decoding, which produces these characters from "&nbsp;", and precedes the blank
    // trimming, which knows plain spaces and tabs only.
    text = replacingAll(text, "\u00A0", " ");
    // Must run before withShortBlankRuns: "\n \n \n" counts as three line feeds in a row once the
    // blanks between them are gone.
    text = withoutTrailingBlanks(text);
    text = withShortBlankRuns(text);
    return std::string(MIME::TextScan::trimmed(text, true));
}

}  // namespace corvane::HTMLText
