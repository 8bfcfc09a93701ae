#include "Platform/Ascii.h"
#include "Privacy/HTMLSanitizer.h"
#include "Privacy/PrivacyText.h"

#include <algorithm>

// Message CSS is outside input: every rule here is one forward pass (or a fixed number of
// them) with no backtracking, so a hostile style block costs time linear in its length.

namespace corvane::HTMLSanitizer {

namespace {

using PrivacyText::findIgnoringCase;
using PrivacyText::isAsciiSpace;
using PrivacyText::startsWithIgnoringCase;

constexpr std::size_t npos = std::string_view::npos;

using Ascii::hexValue;

std::size_t skipSpaces(std::string_view text, std::size_t index)
{
    while (index < text.size() && isAsciiSpace(text[index])) {
        ++index;
    }
    return index;
}

// A line terminator for the "." of a regular expression: LF, VT, FF, CR, NEL, LS, PS. Returns
// its length in bytes at `index`, 0 for anything else.
std::size_t lineTerminatorAt(std::string_view text, std::size_t index)
{
    const char c = text[index];
    if (c == '\n' || c == '\v' || c == '\f' || c == '\r') {
        return 1;
    }
    if (c == '\xC2' && index + 1 < text.size() && text[index + 1] == '\x85') {
        return 2;
    }
    if (c == '\xE2' && index + 2 < text.size() && text[index + 1] == '\x80'
        && (text[index + 2] == '\xA8' || text[index + 2] == '\xA9')) {
        return 3;
    }
    return 0;
}

// Answers "the first position at or after p that satisfies a predicate" for non-decreasing p,
// remembering the last answer so that repeated questions over one stretch cost nothing.
template <class Predicate>
class NextFinder {
public:
    NextFinder(std::string_view text, Predicate predicate)
        : text_(text)
        , predicate_(predicate)
    {
    }

    std::size_t from(std::size_t position)
    {
        if (searched_ && position >= askedFrom_ && (answer_ == npos || position <= answer_)) {
            return answer_;
        }
        answer_ = npos;
        for (std::size_t index = position; index < text_.size(); ++index) {
            if (predicate_(text_, index)) {
                answer_ = index;
                break;
            }
        }
        askedFrom_ = position;
        searched_ = true;
        return answer_;
    }

private:
    std::string_view text_;
    Predicate predicate_;
    bool searched_ = false;
    std::size_t askedFrom_ = 0;
    std::size_t answer_ = npos;
};

template <class Predicate>
NextFinder<Predicate> nextFinder(std::string_view text, Predicate predicate)
{
    return NextFinder<Predicate>(text, predicate);
}

// Every escape (a backslash, one to six hex digits and one optional white-space character),
// then every other backslash, in one pass.
std::string withoutEscapes(std::string text)
{
    if (text.find('\\') == npos) {
        return text;
    }
    const std::string_view css = text;
    std::string out;
    out.reserve(css.size());
    for (std::size_t index = 0; index < css.size(); ++index) {
        if (css[index] != '\\') {
            out.push_back(css[index]);
            continue;
        }
        std::size_t end = index + 1;
        while (end < css.size() && end - index <= 6 && hexValue(css[end]) >= 0) {
            ++end;
        }
        if (end > index + 1 && end < css.size() && isAsciiSpace(css[end])) {
            ++end;
        }
        index = end - 1;
    }
    return out;
}

// Copies `css`, replacing each match that `match(css, at)` reports (its end, or npos for no
// match) of the candidates found by searching for `keyword`.
template <class Match>
std::string replaceMatches(std::string text, std::string_view keyword, std::string_view replacement, Match match)
{
    const std::string_view css = text;
    std::size_t at = findIgnoringCase(css, keyword, 0);
    if (at == npos) {
        return text;
    }
    std::string out;
    out.reserve(css.size());
    std::size_t copied = 0;
    while (at != npos) {
        const std::size_t end = match(css, at);
        if (end == npos) {
            at = findIgnoringCase(css, keyword, at + 1);
            continue;
        }
        out.append(css.substr(copied, at - copied));
        out.append(replacement);
        copied = end;
        at = findIgnoringCase(css, keyword, end);
    }
    out.append(css.substr(copied));
    return out;
}

// @import[^;]*;?
std::string withoutImports(std::string css)
{
    return replaceMatches(std::move(css), "@import", "", [](std::string_view text, std::size_t at) {
        const std::size_t semicolon = text.find(';', at);
        return semicolon == npos ? text.size() : semicolon + 1;
    });
}

// @font-face\s*\{[^}]*\}
std::string withoutFontFaces(std::string css)
{
    const std::string_view view = css;
    auto closing = nextFinder(view, [](std::string_view text, std::size_t index) { return text[index] == '}'; });
    return replaceMatches(std::move(css), "@font-face", "", [&closing](std::string_view text, std::size_t at) {
        const std::size_t brace = skipSpaces(text, at + 10);
        if (brace >= text.size() || text[brace] != '{') {
            return npos;
        }
        const std::size_t end = closing.from(brace);
        return end == npos ? npos : end + 1;
    });
}

// NAME\s*:[^;}]*
std::string withoutDeclaration(std::string css, std::string_view name)
{
    return replaceMatches(std::move(css), name, "", [name](std::string_view text, std::size_t at) {
        const std::size_t colon = skipSpaces(text, at + name.size());
        if (colon >= text.size() || text[colon] != ':') {
            return npos;
        }
        const std::size_t end = Ascii::findEither(text, colon, ';', '}');
        return end == npos ? text.size() : end;
    });
}

// NAME\s*\([^)]*\)? replaced by "none"
std::string withoutFunction(std::string css, std::string_view name)
{
    return replaceMatches(std::move(css), name, "none", [name](std::string_view text, std::size_t at) {
        const std::size_t paren = skipSpaces(text, at + name.size());
        if (paren >= text.size() || text[paren] != '(') {
            return npos;
        }
        const std::size_t end = text.find(')', paren);
        return end == npos ? text.size() : end + 1;
    });
}

// (-webkit-)?image-set\s*\([^)]*\)? replaced by "none"; the prefixed form wins where both start.
std::string withoutImageSets(std::string text)
{
    if (findIgnoringCase(text, "image-set") == npos) {
        return text;
    }
    const std::string_view css = text;
    const auto matchAfter = [](std::string_view text, std::size_t nameEnd) {
        const std::size_t paren = skipSpaces(text, nameEnd);
        if (paren >= text.size() || text[paren] != '(') {
            return npos;
        }
        const std::size_t end = text.find(')', paren);
        return end == npos ? text.size() : end + 1;
    };
    std::string out;
    out.reserve(css.size());
    std::size_t copied = 0;
    std::size_t index = 0;
    while (index < css.size()) {
        const char first = Ascii::toLower(css[index]);
        if (first != '-' && first != 'i') {
            ++index;
            continue;
        }
        std::size_t end = npos;
        if (startsWithIgnoringCase(css.substr(index), "-webkit-image-set")) {
            end = matchAfter(css, index + 17);
        }
        if (end == npos && startsWithIgnoringCase(css.substr(index), "image-set")) {
            end = matchAfter(css, index + 9);
        }
        if (end == npos) {
            ++index;
            continue;
        }
        out.append(css.substr(copied, index - copied));
        out.append("none");
        copied = end;
        index = end;
    }
    out.append(css.substr(copied));
    return out;
}

// NAME\s*: replaced by "blocked:"
std::string withoutScheme(std::string css, std::string_view name)
{
    return replaceMatches(std::move(css), name, "blocked:", [name](std::string_view text, std::size_t at) {
        const std::size_t colon = skipSpaces(text, at + name.size());
        return colon < text.size() && text[colon] == ':' ? colon + 1 : npos;
    });
}

// What is left of the message's CSS between the resource references we wrote: no "<" in a
// style attribute, no "</" to end a style element, nothing that still loads (a url( that was
// never closed, an image-set( or @import put together by an earlier removal), and no names in
// our "cv-" namespace; nor an @font-face that was never closed.
void appendRemainder(std::string& out, std::string_view text, bool isInline)
{
    std::string step;
    step.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char c = text[index];
        if (c == '<' && isInline) {
            continue;
        }
        step.push_back(c);
        if (c == '<' && index + 1 < text.size() && text[index + 1] == '/') {
            step.push_back('\\');
        }
    }
    step = renameReservedNames(step);
    std::size_t copied = 0;
    for (std::size_t index = 0; index < step.size(); ++index) {
        const char first = Ascii::toLower(step[index]);
        if (first != 'u' && first != 'i' && first != '@') {
            continue;
        }
        std::size_t length = 0;
        std::string_view replacement;
        const std::string_view rest = std::string_view(step).substr(index);
        if (startsWithIgnoringCase(rest, "url(")) {
            length = 4;
            replacement = "none(";
        } else if (startsWithIgnoringCase(rest, "image-set(")) {
            length = 10;
            replacement = "none(";
        } else if (startsWithIgnoringCase(rest, "@import")) {
            length = 7;
            replacement = "@blocked";
        } else if (startsWithIgnoringCase(rest, "@font-face")) {
            length = 10;
            replacement = "@blocked";
        } else {
            continue;
        }
        out.append(step, copied, index - copied);
        out.append(replacement);
        index += length - 1;
        copied = index + 1;
    }
    out.append(step, copied, npos);
}

// url\(\s*(['"]?)(.*?)\1\s*\) with each address rewritten, "." not matching line terminators.
std::string withResourcesRewritten(std::string_view css, State& state, bool isInline)
{
    auto lineEnd
        = nextFinder(css, [](std::string_view text, std::size_t index) { return lineTerminatorAt(text, index) != 0; });
    auto closingParen = nextFinder(css, [](std::string_view text, std::size_t index) { return text[index] == ')'; });
    const auto closesAfterQuote = [](char quote) {
        return [quote](std::string_view text, std::size_t index) {
            if (text[index] != quote) {
                return false;
            }
            const std::size_t next = skipSpaces(text, index + 1);
            return next < text.size() && text[next] == ')';
        };
    };
    auto closingDouble = nextFinder(css, closesAfterQuote('"'));
    auto closingSingle = nextFinder(css, closesAfterQuote('\''));

    // The white space before a closing parenthesis, remembered for the last parenthesis asked about.
    std::size_t spacedParen = npos;
    std::size_t spaceStart = 0;

    std::string out;
    out.reserve(css.size());
    std::size_t copied = 0;
    std::size_t at = findIgnoringCase(css, "url(", 0);
    while (at != npos) {
        const std::size_t start = skipSpaces(css, at + 4);
        std::size_t addressStart = npos;
        std::size_t addressEnd = npos;
        std::size_t matchEnd = npos;
        if (start < css.size() && (css[start] == '"' || css[start] == '\'')) {
            const std::size_t quote = (css[start] == '"' ? closingDouble : closingSingle).from(start + 1);
            if (quote != npos && lineEnd.from(start) >= quote) {
                addressStart = start + 1;
                addressEnd = quote;
                matchEnd = css.find(')', quote) + 1;
            }
        }
        if (matchEnd == npos) {
            const std::size_t paren = closingParen.from(start);
            if (paren != npos) {
                if (paren != spacedParen) {
                    spacedParen = paren;
                    spaceStart = paren;
                    while (spaceStart > 0 && isAsciiSpace(css[spaceStart - 1])) {
                        --spaceStart;
                    }
                }
                const std::size_t end = std::max(spaceStart, start);
                if (lineEnd.from(start) >= end) {
                    addressStart = start;
                    addressEnd = end;
                    matchEnd = paren + 1;
                }
            }
        }
        if (matchEnd == npos) {
            at = findIgnoringCase(css, "url(", at + 1);
            continue;
        }
        appendRemainder(out, css.substr(copied, at - copied), isInline);
        const auto rewritten = rewriteResource(css.substr(addressStart, addressEnd - addressStart), state);
        if (rewritten) {
            out.append("url(\"");
            for (char c : *rewritten) {
                if (c == '"') {
                    out.append("%22");
                } else {
                    out.push_back(c);
                }
            }
            out.append("\")");
        } else {
            out.append("none");
        }
        copied = matchEnd;
        at = findIgnoringCase(css, "url(", matchEnd);
    }
    appendRemainder(out, css.substr(copied), isInline);
    return out;
}

}  // namespace

std::string sanitizeCSS(std::string_view css, State& state, bool isInline)
{
    std::string text(css);
    std::erase(text, '\0');
    // Removed first rather than last, so that taking it out cannot join the pieces of a rule
    // the steps below look for ("behav<ior:").
    if (isInline) {
        std::erase(text, '<');
    }
    // Most style attributes hold none of what the steps look for: each step runs only where its
    // keyword occurs, judged on one lower-cased copy that is renewed whenever a step changed
    // the text (a removal can join a keyword together).
    std::string lower = Ascii::lowercased(text);
    const auto step = [&](std::string_view keyword, auto&& rule) {
        if (lower.find(keyword) == npos) {
            return;
        }
        std::string result = rule(std::move(text));
        text = std::move(result);
        lower = Ascii::lowercased(text);
    };
    step("\\", [](std::string css) { return withoutEscapes(std::move(css)); });
    step("@import", [](std::string css) { return withoutImports(std::move(css)); });
    step("@font-face", [](std::string css) { return withoutFontFaces(std::move(css)); });
    step("-moz-binding", [](std::string css) { return withoutDeclaration(std::move(css), "-moz-binding"); });
    step("behavior", [](std::string css) { return withoutDeclaration(std::move(css), "behavior"); });
    step("expression", [](std::string css) { return withoutFunction(std::move(css), "expression"); });
    step("image-set", [](std::string css) { return withoutImageSets(std::move(css)); });
    step("javascript", [](std::string css) { return withoutScheme(std::move(css), "javascript"); });
    step("vbscript", [](std::string css) { return withoutScheme(std::move(css), "vbscript"); });
    return withResourcesRewritten(text, state, isInline);
}

}  // namespace corvane::HTMLSanitizer
