/*
 * Inspects finished sanitiser output with lists of its own and returns the problems as text, with
 * an empty list when it finds none. outputSafetyProblems compares the start of the document with
 * the expected head and policy, then parses the text and looks at the style elements, the nodes
 * inside the body and the meta elements. checkElement judges one element and hands style
 * attributes to checkCSS, and both ask isSafeResource about addresses to load. The helpers append
 * to one shared vector and carry on, so a single run can report several problems.
 */
#include "OutputSafety.h"

#include "HTML/HTMLDocument.h"
#include "Privacy/HTMLSanitizer.h"

#include <algorithm>
#include <set>

namespace corvane {

namespace {

// Brings an address into a form where prefixes can be compared: "Java", a tab and "Script:" become
// "javascript:".
std::string lowerWithoutSpaceOrControl(std::string_view text)
{
    std::string result;
    for (char c : text) {
        // Plain char may be signed, and bytes of UTF-8 text would then be negative and fail the
        // test below. As unsigned values from 0x80 they are kept.
        const auto byte = static_cast<unsigned char>(c);
        if (byte > 0x20 && byte != 0x7F) {
            result.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
        }
    }
    return result;
}

bool startsWithAny(std::string_view text, std::initializer_list<std::string_view> prefixes)
{
    return std::any_of(
        prefixes.begin(), prefixes.end(), [text](std::string_view prefix) { return text.starts_with(prefix); });
}

// Accepts inline parts and the listed base64 image types in either mode, and web addresses only
// when remote images are allowed. Whatever matches no prefix fails, including an empty or relative
// address and an SVG image.
bool isSafeResource(std::string_view address, bool allowRemoteImages)
{
    const std::string value = lowerWithoutSpaceOrControl(address);
    if (startsWithAny(value,
            {"corvane-cid:", "data:image/png;base64,", "data:image/jpeg;base64,", "data:image/jpg;base64,",
                "data:image/gif;base64,", "data:image/webp;base64,", "data:image/bmp;base64,"})) {
        return true;
    }
    return allowRemoteImages && startsWithAny(value, {"http://", "https://"});
}

void checkCSS(std::string_view css, bool isInline, bool allowRemoteImages, std::vector<std::string>& problems)
{
    std::string lower;
    // Backslashes are left out so that a name broken up by one, as in "u\rl(", is still found as
    // "url(".
    for (char c : css) {
        if (c != '\\') {
            lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
        }
    }
    // Every url( must be one the sanitiser wrote; the rest of the text is checked without them.
    std::string rest;
    // Marks the first character not yet moved to rest. In x:url("corvane-cid:a");y the call starts
    // at 2 and its closing quote is at 20, so rest gets "x:", copied becomes 22 and the tail ";y"
    // follows after the loop.
    std::size_t copied = 0;
    for (std::size_t at = lower.find("url("); at != std::string::npos; at = lower.find("url(", at + 1)) {
        const std::size_t close = lower.find("\")", at);
        // The order of the tests matters: the length passed to substr makes sense only once a
        // closing quote has been found. The 5 is the length of url(" with its quote.
        if (lower.compare(at, 5, "url(\"") != 0 || close == std::string::npos
            || !isSafeResource(std::string_view(lower).substr(at + 5, close - at - 5), allowRemoteImages)) {
            problems.push_back("CSS loads " + lower.substr(at, 80));
            // copied stays where it was, so the text of a refused call ends up in rest and is
            // searched for banned words too.
            continue;
        }
        rest += lower.substr(copied, at - copied);
        copied = close + 2;
        // Continues behind the address, so that "url(" within it is not taken for another call.
        at = close;
    }
    rest += lower.substr(std::min(copied, lower.size()));
    for (std::string_view banned : {"@import", "expression(", "image-set(", "javascript:", "vbscript:", "@font-face"}) {
        if (rest.find(banned) != std::string::npos) {
            problems.push_back("CSS holds " + std::string(banned) + ": " + rest.substr(0, 200));
        }
    }
    // An identifier of ours ("cv-…"): one that begins after a character that cannot be part of it.
    for (std::size_t at = rest.find("cv-"); at != std::string::npos; at = rest.find("cv-", at + 1)) {
        // The start of the text counts as a space. Thus ".cv-x" is reported, while in "my-cv-x"
        // the hyphen before it shows that a longer name goes on.
        const auto before = at == 0 ? ' ' : static_cast<unsigned char>(rest[at - 1]);
        const bool continues = (before >= 'a' && before <= 'z') || (before >= '0' && before <= '9') || before == '_'
            || before == '-' || before >= 0x80;
        if (!continues) {
            problems.push_back("CSS names " + rest.substr(at, 40));
        }
    }
    for (std::string_view property : {"behavior", "-moz-binding"}) {
        for (std::size_t at = rest.find(property); at != std::string::npos; at = rest.find(property, at + 1)) {
            std::size_t end = at + property.size();
            while (end < rest.size() && std::string_view(" \t\n\r\f").find(rest[end]) != std::string_view::npos) {
                ++end;
            }
            // The word counts as a declaration only when a colon follows, with or without white
            // space between. As a plain value it passes.
            if (end < rest.size() && rest[end] == ':') {
                problems.push_back("CSS declares " + std::string(property));
            }
        }
    }
    // Applies to style attributes alone. For the style block the caller looks for "</" instead.
    if (isInline && rest.find('<') != std::string::npos) {
        problems.push_back("a style attribute holds <");
    }
}

// An allow-list: an attribute missing here is reported whatever its value, so one that the
// sanitiser starts to keep has to be added here as well.
const std::set<std::string, std::less<>>& permittedAttributes()
{
    static const std::set<std::string, std::less<>> names{"href", "src", "alt", "title", "width", "height", "style",
        "class", "id", "align", "valign", "bgcolor", "background", "border", "cellpadding", "cellspacing", "colspan",
        "rowspan", "color", "face", "size", "dir", "lang", "start", "type", "reversed", "span", "headers", "scope",
        "abbr", "nowrap", "hspace", "vspace", "cite", "datetime", "summary", "role", "aria-label", "aria-hidden",
        "name", "data-cv-blocked", "data-cv-warn"};
    return names;
}

// A deny-list for the body. It includes style and meta, which the document does have, but in its
// head, where checkElement is not applied.
const std::set<std::string, std::less<>>& forbiddenElements()
{
    static const std::set<std::string, std::less<>> names{"script", "iframe", "frame", "frameset", "object", "embed",
        "applet", "link", "meta", "base", "title", "svg", "math", "template", "audio", "video", "source", "track",
        "canvas", "portal", "input", "select", "textarea", "option", "optgroup", "datalist", "keygen", "param",
        "noembed", "noframes", "xmp", "plaintext", "head", "style", "dialog", "slot", "form", "noscript", "button",
        "picture", "image", "isindex"};
    return names;
}

void checkElement(const HTMLNode& element, bool allowRemoteImages, std::vector<std::string>& problems)
{
    const std::string& name = element.name();
    if (forbiddenElements().contains(name) || name.find(':') != std::string::npos) {
        problems.push_back("element " + name + " in the body");
    }
    for (const HTMLAttribute& attribute : element.attributes()) {
        if (!permittedAttributes().contains(attribute.name)) {
            problems.push_back("attribute " + attribute.name + " on " + name);
            // One report is enough for an attribute that should not be there, so its value is not
            // examined.
            continue;
        }
        const std::string value = lowerWithoutSpaceOrControl(attribute.value);
        // Runs for every permitted attribute, even those that hold no address, such as title.
        if (startsWithAny(value,
                {"javascript:", "vbscript:", "livescript:", "mocha:", "data:text", "data:application",
                    "data:image/svg"})) {
            problems.push_back("script in " + attribute.name + " on " + name);
        }
        if (attribute.name == "href") {
            const bool link = name == "a" || name == "area";
            // An empty or relative href matches none of these prefixes and is reported as well.
            if (!link || !startsWithAny(value, {"#", "http://", "https://", "mailto:", "tel:"})) {
                problems.push_back("href " + attribute.value + " on " + name);
            }
        } else if (attribute.name == "src") {
            if (name != "img" || !isSafeResource(attribute.value, allowRemoteImages)) {
                problems.push_back("src " + attribute.value.substr(0, 80) + " on " + name);
            }
        } else if (attribute.name == "background") {
            if (!isSafeResource(attribute.value, allowRemoteImages)) {
                problems.push_back("background " + attribute.value.substr(0, 80) + " on " + name);
            }
        } else if (attribute.name == "style") {
            checkCSS(attribute.value, true, allowRemoteImages, problems);
        } else if (attribute.name == "id" || attribute.name == "class") {
            // A selector names whole tokens: none of the message's may be one of our "cv-" names.
            std::string token;
            // Runs one step past the end, where a space stands in for the missing character, so
            // the last token is checked like the others. For "a cv-b" that happens at index 6.
            for (std::size_t index = 0; index <= attribute.value.size(); ++index) {
                const char c = index < attribute.value.size() ? attribute.value[index] : ' ';
                if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
                    if (lowerWithoutSpaceOrControl(token).starts_with("cv-")) {
                        problems.push_back("a name of ours in " + attribute.name + ": " + token);
                    }
                    token.clear();
                } else {
                    token.push_back(c);
                }
            }
        }
    }
}

}  // namespace

// The result begins with "</head>" itself and is the whole text when there is none. It is a view,
// so the text passed in must outlive it.
std::string_view outputBody(std::string_view html)
{
    const std::size_t end = html.find("</head>");
    return end == std::string_view::npos ? html : html.substr(end);
}

std::vector<std::string> outputSafetyProblems(std::string_view html, bool allowRemoteImages)
{
    std::vector<std::string> problems;
    // Compared byte for byte, and the policy depends on allowRemoteImages, so the caller must pass
    // the same value here as to sanitize.
    const std::string skeleton = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta "
                                 "http-equiv=\"Content-Security-Policy\" content=\""
        + HTMLSanitizer::contentSecurityPolicy(allowRemoteImages)
        + "\"><meta name=\"referrer\" content=\"no-referrer\"><style>";
    if (!html.starts_with(skeleton)) {
        problems.push_back("the document does not begin with the skeleton and its policy");
    }
    const auto document = HTMLDocument::parse(html);
    if (!document || document->body() == nullptr) {
        problems.push_back("the output has no body");
        return problems;
    }
    const auto styles = document->elementsNamed("style");
    // The count is tested first, so that both elements exist when they are indexed.
    if (styles.size() != 2 || styles[0]->parent()->name() != "head" || styles[1]->parent()->name() != "head") {
        problems.push_back("the output has other style elements than the two of the head");
    } else {
        const std::string blockText = styles[1]->dataContent();
        if (blockText.find("</") != std::string::npos) {
            problems.push_back("a style block holds </");
        }
        checkCSS(blockText, false, allowRemoteImages, problems);
    }
    const HTMLNode* body = document->body();
    // Visits the nodes below body in document order without recursion, so deep nesting takes no
    // stack. After a node without children it climbs until there is a next sibling, and reaching
    // body again ends the loop, so nothing after the body is visited.
    for (const HTMLNode* node = body->firstChild(); node != nullptr;) {
        if (node->kind() == HTMLNode::Kind::comment) {
            problems.push_back("a comment in the body");
        } else if (node->isElement()) {
            checkElement(*node, allowRemoteImages, problems);
        }
        if (node->firstChild() != nullptr) {
            node = node->firstChild();
            continue;
        }
        while (node != body && node->nextSibling() == nullptr) {
            node = node->parent();
        }
        node = node == body ? nullptr : node->nextSibling();
    }
    for (const HTMLNode* meta : document->elementsNamed("meta")) {
        if (meta->parent()->name() != "head") {
            problems.push_back("a meta element outside the head");
        }
    }
    // Three as in the skeleton: charset, policy and referrer. The count also catches an extra one
    // inside the head, which the loop above lets through.
    if (document->elementsNamed("meta").size() != 3) {
        problems.push_back("the head holds other meta elements than ours");
    }
    return problems;
}

}  // namespace corvane
