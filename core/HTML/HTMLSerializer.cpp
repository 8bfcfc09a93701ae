/*
 * Writes a subtree as HTML by walking it in document order in one loop. An element whose children
 * are written gets its start tag on the way down and its end tag once its last child is done;
 * other nodes are written in one go. An element's name decides whether it has an end tag, whether
 * its text is escaped and whether a line feed is added. Subtrees written beforehand are spliced in
 * where the walk meets them.
 */
#include "HTML/HTMLSerializer.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace corvane::HTMLSerializer {

namespace {

// Void elements get a start tag alone: a parser reads an end tag for br as another br. The array
// is not the whole list, since wbr is tested beside it.
bool isVoid(std::string_view name)
{
    static constexpr std::array<std::string_view, 17> names{"area", "base", "basefont", "bgsound", "br", "col", "embed",
        "frame", "hr", "img", "input", "keygen", "link", "meta", "param", "source", "track"};
    return name == "wbr" || std::find(names.begin(), names.end(), name) != names.end();
}

// Elements whose text the parser reads literally, so it is written back unescaped.
bool holdsRawText(std::string_view name)
{
    static constexpr std::array<std::string_view, 7> names{
        "style", "script", "xmp", "iframe", "noembed", "noframes", "plaintext"};
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The parser drops one line feed right after these start tags; writing one back keeps a leading
// line feed of their text.
bool dropsLeadingNewline(std::string_view name)
{
    return name == "pre" || name == "textarea" || name == "listing";
}

void appendEscaped(std::string& out, std::string_view text, bool inAttribute)
{
    // Start of the run not yet copied. For a&b the match at index 1 copies "a", adds the entity
    // and sets this to 2; the last append brings "b".
    std::size_t plain = 0;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char c = text[index];
        std::string_view replacement;
        if (c == '&') {
            replacement = "&amp;";
        } else if (c == '<') {
            replacement = "&lt;";
        } else if (c == '>') {
            replacement = "&gt;";
        } else if (c == '"' && inAttribute) {
            replacement = "&quot;";
        } else if (c == '\xC2' && index + 1 < text.size() && text[index + 1] == '\xA0') {
            replacement = "&nbsp;";
        } else {
            continue;
        }
        out.append(text.substr(plain, index - plain));
        out.append(replacement);
        // A no-break space is two bytes, C2 A0, so the second is skipped too; it would otherwise
        // be copied as a stray byte.
        index += replacement == "&nbsp;" ? 1 : 0;
        plain = index + 1;
    }
    out.append(text.substr(plain));
}

void appendStartTag(std::string& out, const HTMLNode& element)
{
    out.push_back('<');
    out.append(element.name());
    for (const HTMLAttribute& attribute : element.attributes()) {
        out.push_back(' ');
        out.append(attribute.name);
        out.append("=\"");
        appendEscaped(out, attribute.value, true);
        out.push_back('"');
    }
    out.push_back('>');
    const HTMLNode* first = element.firstChild();
    // A pre whose text is a line feed and x is written with two line feeds, and the parser drops
    // the first. The text itself follows later, from appendLeaf.
    if (dropsLeadingNewline(element.name()) && first != nullptr && first->kind() == HTMLNode::Kind::text
        && !first->data().empty() && first->data().front() == '\n') {
        out.push_back('\n');
    }
}

void appendLeaf(std::string& out, const HTMLNode& node)
{
    switch (node.kind()) {
    case HTMLNode::Kind::text: {
        const HTMLNode* parent = node.parent();
        // The parser decodes no entities in these elements, so an escaped && in a script would
        // come back as &amp;&amp;.
        if (parent != nullptr && parent->isElement() && holdsRawText(parent->name())) {
            out.append(node.data());
        } else {
            appendEscaped(out, node.data(), false);
        }
        break;
    }
    case HTMLNode::Kind::comment:
        out.append("<!--");
        out.append(node.data());
        out.append("-->");
        break;
    case HTMLNode::Kind::element:
        appendStartTag(out, node);
        // The climb in appendOuterHTML writes end tags for parents alone, so a childless element
        // needs its own here.
        if (!isVoid(node.name())) {
            out.append("</").append(node.name()).push_back('>');
        }
        break;
    case HTMLNode::Kind::document:
        break;
    }
}

void appendEndTag(std::string& out, const HTMLNode& node)
{
    if (node.isElement() && !isVoid(node.name())) {
        out.append("</").append(node.name()).push_back('>');
    }
}

}  // namespace

void appendOuterHTML(std::string& out, const HTMLNode& top)
{
    appendOuterHTML(out, top, {});
}

void appendOuterHTML(std::string& out, const HTMLNode& top, std::span<const WrittenApart> apart)
{
    // Walks the sibling and parent links, writing a start tag on the way down and an end tag on
    // the way back up, so no depth of nesting needs stack. Document order meets the subtrees
    // written apart in their order.
    auto nextApart = apart.begin();
    const HTMLNode* node = &top;
    while (node != nullptr) {
        // Just the next entry is compared. One that the walk does not meet in turn stays next, and
        // the entries after it are then written anew.
        const bool writtenApart = nextApart != apart.end() && nextApart->node == node;
        const bool descends = !writtenApart && node->firstChild() != nullptr
            && (node->kind() == HTMLNode::Kind::document || (node->isElement() && !isVoid(node->name())));
        if (descends) {
            if (node->isElement()) {
                appendStartTag(out, *node);
            }
            node = node->firstChild();
            continue;
        }
        if (writtenApart) {
            out.append(nextApart->html);
            ++nextApart;
        } else {
            appendLeaf(out, *node);
        }
        // Each parent left behind gets its end tag, top included. The climb ends there, so top's
        // own siblings are never written.
        while (node != &top && node->nextSibling() == nullptr) {
            node = node->parent();
            appendEndTag(out, *node);
        }
        node = node == &top ? nullptr : node->nextSibling();
    }
}

std::string outerHTML(const HTMLNode& node)
{
    std::string out;
    appendOuterHTML(out, node);
    return out;
}

}  // namespace corvane::HTMLSerializer
