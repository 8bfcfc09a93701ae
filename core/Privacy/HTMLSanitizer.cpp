/*
 * Builds a new document around the cleaned body of a message. sanitize() checks limits on the raw
 * text and then on the parsed tree before it changes anything. It reads all styling first, because
 * the colour mode depends on elements that are removed later. One State passes through the CSS
 * rules and the walk of the body, gathers their findings and is finally emptied into the result.
 * The message's own head is not copied: the output gets a fresh one with the policy, our
 * stylesheet and the cleaned styles.
 */
#include "Privacy/HTMLSanitizer.h"

#include "HTML/HTMLDocument.h"
#include "HTML/HTMLSerializer.h"
#include "Platform/Ascii.h"
#include "Platform/ReleaseAside.h"
#include "Platform/Unicode.h"
#include "Privacy/PrivacyText.h"

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <unordered_set>

namespace corvane::HTMLSanitizer {

namespace {

using Names = std::unordered_set<std::string_view>;

// Elements without content, which estimatedDepth() must not count as open: 2000 line breaks in a
// row would otherwise read as a depth of 2000 and be refused.
const Names& voidElements()
{
    static const Names names{"br", "img", "hr", "meta", "link", "input", "wbr", "col", "area", "base", "source",
        "embed", "param", "track", "keygen", "image", "basefont", "frame"};
    return names;
}

// (background(-color)?|color)\s*: at `index`, ignoring case.
bool declaresColorAt(std::string_view text, std::size_t index)
{
    // The colon must follow the property name, apart from white space. So "background-image:" is
    // no match: after "background" comes "-", and the other names do not fit.
    for (std::string_view property : {"background-color", "background", "color"}) {
        if (!PrivacyText::startsWithIgnoringCase(text.substr(index), property)) {
            continue;
        }
        std::size_t end = index + property.size();
        while (end < text.size() && PrivacyText::isAsciiSpace(text[end])) {
            ++end;
        }
        if (end < text.size() && text[end] == ':') {
            return true;
        }
    }
    return false;
}

// (^|[;{\s])(background(-color)?|color)\s*: in the message's style blocks.
bool styleTextSetsColors(std::string_view text)
{
    for (std::size_t index = 0; index < text.size(); ++index) {
        // The boundary keeps longer names out: in "border-color:" the "c" follows "-", while in
        // "a{color:red}" it follows "{" and counts.
        const bool boundary = index == 0 || text[index - 1] == ';' || text[index - 1] == '{'
            || PrivacyText::isAsciiSpace(text[index - 1]);
        const char c = Ascii::toLower(text[index]);
        if (boundary && (c == 'b' || c == 'c') && declaresColorAt(text, index)) {
            return true;
        }
    }
    return false;
}

// A missing attribute equals nothing, not even an empty text. The expected value must be given in
// lower case, since only the attribute is folded.
bool attributeEquals(const HTMLNode& element, std::string_view name, std::string_view expected)
{
    const std::string* value = element.attribute(name);
    return value != nullptr && Ascii::lowercased(PrivacyText::trimmed(*value)) == expected;
}

// The flag is recorded while the tree is still whole, so sanitize() can skip such a style later
// without touching its element.
struct FoundStyle {
    HTMLNode* element;
    bool insideForeign;
};

// What the pipeline reads of the whole document before it changes anything, in one pass in
// document order: every style element, every meta element, and the outermost svg and math
// elements.
struct MessageStyling {
    std::vector<FoundStyle> styles;
    std::vector<const HTMLNode*> metas;
    std::vector<HTMLNode*> foreignRoots;
};

// Walks by child, sibling and parent links instead of recursion, so depth costs no stack. The root
// itself is not examined.
MessageStyling collectStyling(HTMLNode& root)
{
    MessageStyling styling;
    const HTMLNode* foreignRoot = nullptr;
    HTMLNode* node = root.firstChild();
    while (node != nullptr) {
        if (node->isElement()) {
            const std::string& name = node->name();
            if (name == "style") {
                styling.styles.push_back({node, foreignRoot != nullptr});
            } else if (name == "meta") {
                styling.metas.push_back(node);
            } else if ((name == "svg" || name == "math") && foreignRoot == nullptr) {
                // An svg or math inside another one is not listed, since removing the outer
                // element takes it along.
                styling.foreignRoots.push_back(node);
                foreignRoot = node;
            }
        }
        if (node->firstChild() != nullptr) {
            node = node->firstChild();
            continue;
        }
        // Climbs until a node has a next sibling or the root is reached. The foreign root is
        // cleared before the sibling test, so that a style right after an svg counts as outside
        // it.
        while (true) {
            if (node == foreignRoot) {
                foreignRoot = nullptr;
            }
            if (node == &root || node->nextSibling() != nullptr) {
                break;
            }
            node = node->parent();
        }
        node = node == &root ? nullptr : node->nextSibling();
    }
    return styling;
}

constexpr std::string_view commonStylesheet
    = "html{-webkit-text-size-adjust:100%}body{margin:16px;font:-apple-system-body;font-size:14px;line-height:1.45;"
      "word-wrap:break-word;overflow-wrap:anywhere}img{max-width:100%;height:auto}pre,code{white-space:pre-wrap}"
      "blockquote[type=cite]{margin:0 0 0 4px;padding-left:10px;border-left:2px solid #8884}"
      "img[data-cv-blocked]{display:inline-block;min-width:16px;min-height:16px;outline:1px dashed #8888;"
      "outline-offset:-1px}a[data-cv-warn]::after{content:\" \xE2\x9A\xA0\";color:#d97706;font-weight:600}";

// The adaptive mode brings colours for both schemes, ownDarkMode leaves them to the message, and
// light fixes a white page with dark text.
std::string_view stylesheetTail(SanitizedHTML::ColorMode mode)
{
    switch (mode) {
    case SanitizedHTML::ColorMode::adaptive:
        return ":root{color-scheme:light dark}body{color:#1d1d1f;background:transparent}a{color:#2f5fd0}"
               "@media (prefers-color-scheme: dark){body{color:#e8e8ed}a{color:#8ab4ff}}";
    case SanitizedHTML::ColorMode::ownDarkMode:
        return ":root{color-scheme:light dark}";
    case SanitizedHTML::ColorMode::light:
        return ":root{color-scheme:light}html{background:#ffffff}body{color:#1d1d1f}";
    }
    return {};
}

}  // namespace

Failure::Failure(Case kind)
    : std::runtime_error("HTMLSanitizer.Failure." + std::string(toString(kind)))
    , kind_(kind)
{
}

// The two policies differ only in img-src. Inline styles must be allowed because the output
// carries its CSS in style elements and attributes. form-action and base-uri are named since
// default-src does not cover them. The text goes into a double-quoted attribute, so it must not
// contain a double quote.
std::string contentSecurityPolicy(bool allowRemoteImages)
{
    std::string policy = "default-src 'none'; img-src ";
    policy += allowRemoteImages ? "corvane-cid: data: https: http:" : "corvane-cid: data:";
    policy += "; style-src 'unsafe-inline'; font-src 'none'; media-src 'none'; ";
    policy += "script-src 'none'; object-src 'none'; frame-src 'none'; child-src 'none'; worker-src 'none'; ";
    policy += "connect-src 'none'; manifest-src 'none'; form-action 'none'; base-uri 'none'";
    return policy;
}

// Keeps a stack of open names and remembers its greatest size. For "<div><p><b></div>" the stack
// grows to three, then the end tag pops all three, and the answer is 3.
std::size_t estimatedDepth(std::string_view html)
{
    // Names are lower-cased into one buffer per tag; the open ones are views into `names`.
    std::vector<std::string_view> open;
    // Tells at once whether an end tag has an open partner, so stray end tags do not search the
    // stack. Each entry is pushed and popped at most once, which keeps the pass linear.
    std::unordered_map<std::string_view, std::size_t> openCount;
    // A deque leaves its strings in place as it grows. In a vector they would move, and the views
    // in the stack and the map would dangle.
    std::deque<std::string> names;
    std::size_t deepest = 0;
    std::string name;
    for (std::size_t index = html.find('<'); index != std::string_view::npos; index = html.find('<', index)) {
        ++index;
        const bool closing = index < html.size() && html[index] == '/';
        if (closing) {
            ++index;
        }
        // Skips comments' openings, declarations and a bare "<" in text. The search resumes right
        // behind them, so a tag written inside a comment is still counted.
        if (index >= html.size() || !Ascii::isLetter(html[index])) {
            continue;
        }
        name.clear();
        // The name ends at the first character that is no letter or digit, so "my-tag" counts as
        // "my" in both its start and end tag.
        while (index < html.size() && (Ascii::isLetter(html[index]) || Ascii::isDigit(html[index]))) {
            name.push_back(Ascii::toLower(html[index]));
            ++index;
        }
        if (voidElements().contains(name)) {
            continue;
        }
        if (!closing) {
            auto found = openCount.find(name);
            if (found == openCount.end()) {
                found = openCount.emplace(names.emplace_back(name), 0).first;
            }
            ++found->second;
            open.push_back(found->first);
            deepest = std::max(deepest, open.size());
            continue;
        }
        // An end tag that matches no open element is ignored by the parser; one that does
        // closes everything opened after it too.
        const auto found = openCount.find(name);
        if (found == openCount.end() || found->second == 0) {
            continue;
        }
        // The count above proved that the name is on the stack, so the loop ends before the stack
        // runs empty.
        while (true) {
            const std::string_view popped = open.back();
            open.pop_back();
            --openCount.find(popped)->second;
            if (popped == name) {
                break;
            }
        }
    }
    return deepest;
}

SanitizedHTML sanitize(std::string_view html, bool allowRemoteImages)
{
    if (html.size() > maxInputBytes) {
        throw Failure(Failure::Case::tooLarge);
    }
    // Done before parsing, so that text nested this deeply does not reach the parser at all.
    // Exactly maxDepth is still accepted.
    if (estimatedDepth(html) > maxDepth) {
        throw Failure(Failure::Case::tooDeep);
    }
    // HTMLDocument reads NUL as U+FFFD (and ill-formed UTF-8 the same way). It refuses a text
    // that would cost the parser far more than its size: a tag with thousands of attributes, or
    // markup that makes the parser build a tree many times the size of the text.
    std::unique_ptr<HTMLDocument> document;
    try {
        document = HTMLDocument::parse(html);
    } catch (const HTMLDocument::TooLarge&) {
        throw Failure(Failure::Case::tooLarge);
    }
    if (!document) {
        throw Failure(Failure::Case::unparsable);
    }
    // The estimate cannot know every way a parser nests elements; the tree it built is the truth.
    if (document->depth() > maxDepth) {
        throw Failure(Failure::Case::tooDeep);
    }

    State state;
    state.allowRemoteImages = allowRemoteImages;

    const MessageStyling styling = collectStyling(document->root());
    // Raw text of all style elements, those inside svg and math included. It serves only to choose
    // the colour mode and is not written out. The line feed counts as a boundary, so a block that
    // starts with "color:" is recognised after another block.
    std::string styleText;
    for (std::size_t index = 0; index < styling.styles.size(); ++index) {
        if (index > 0) {
            styleText.push_back('\n');
        }
        styleText += styling.styles[index].element->dataContent();
    }
    std::string schemeText;
    for (const HTMLNode* meta : styling.metas) {
        if (attributeEquals(*meta, "name", "color-scheme")
            || attributeEquals(*meta, "name", "supported-color-schemes")) {
            if (!schemeText.empty()) {
                schemeText.push_back(' ');
            }
            schemeText += meta->attributeOrEmpty("content");
        }
    }
    schemeText = Unicode::lowercasedOrAscii(schemeText);

    // Must follow the reading of styleText, which still needs the styles inside these elements.
    for (HTMLNode* element : styling.foreignRoots) {
        element->remove();
    }
    std::string sanitizedStyles;
    bool firstStyle = true;
    for (const FoundStyle& style : styling.styles) {
        // A style inside svg or math went with it.
        if (style.insideForeign) {
            continue;
        }
        if (!firstStyle) {
            sanitizedStyles.push_back('\n');
        }
        firstStyle = false;
        // Each block is cleaned by itself: an @import without a semicolon swallows the rest of its
        // text, which would otherwise include the blocks after it. The element then leaves the
        // tree, as its CSS moves to the new head.
        sanitizedStyles += sanitizeCSS(style.element->dataContent(), state, false);
        style.element->remove();
    }

    HTMLNode* body = document->body();
    if (body == nullptr) {
        throw Failure(Failure::Case::unparsable);
    }
    const bool large = document->nodeCount() >= nodesToWalkInParts;
    // Stays empty for a smaller document, and the serialiser then writes the whole body itself.
    std::vector<HTMLSerializer::WrittenApart> writtenApart;
    if (large) {
        writtenApart = walkInParts(*body, state, walkParts);
    } else {
        walk(*body, state);
    }

    SanitizedHTML result;
    // Runs after the walk, which may set explicitColors. The second test overrides the first, so a
    // message with its own colours and a dark scheme ends as ownDarkMode.
    if (state.explicitColors || styleTextSetsColors(styleText)) {
        result.colorMode = SanitizedHTML::ColorMode::light;
    }
    if (Ascii::lowercased(styleText).find("prefers-color-scheme") != std::string::npos
        || schemeText.find("dark") != std::string::npos) {
        result.colorMode = SanitizedHTML::ColorMode::ownDarkMode;
    }

    std::string& out = result.html;
    out.reserve(html.size() + 2048);
    // The policy comes ahead of all message content, since a policy in a meta element governs only
    // what follows it.
    out += "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\" content=\"";
    out += contentSecurityPolicy(allowRemoteImages);
    out += "\"><meta name=\"referrer\" content=\"no-referrer\"><style>";
    out += commonStylesheet;
    out += stylesheetTail(result.colorMode);
    out += "</style><style>";
    // Placed after our stylesheet, so the message's rules win where both are equally specific.
    // sanitizeCSS() puts a backslash into a "</" left in the CSS, which would otherwise end this
    // element early.
    out += sanitizedStyles;
    out += "</style></head>";
    HTMLSerializer::appendOuterHTML(out, *body, writtenApart);
    out += "</html>";
    out = PrivacyText::withoutReplacementFloods(std::move(out));

    // Only possible once the body is written out, because the serialiser reads the tree until
    // then.
    if (large) {
        // Freeing a tree this large takes milliseconds the reader need not wait for.
        releaseAside(std::move(document));
    }

    // std::unique drops only neighbouring duplicates, hence the sort: b, a, b becomes a, b. The
    // hosts lose their encounter order, while trackersBlocked is a separate count and stays as it
    // was.
    std::sort(state.trackerHosts.begin(), state.trackerHosts.end());
    state.trackerHosts.erase(
        std::unique(state.trackerHosts.begin(), state.trackerHosts.end()), state.trackerHosts.end());
    result.trackersBlocked = state.trackersBlocked;
    result.remoteBlocked = state.remoteBlocked;
    result.trackerHosts = std::move(state.trackerHosts);
    result.linkWarnings = std::move(state.linkWarnings);
    result.contentIds = std::move(state.contentIds);
    return result;
}

}  // namespace corvane::HTMLSanitizer
