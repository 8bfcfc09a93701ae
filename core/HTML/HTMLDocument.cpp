#include "HTML/HTMLDocument.h"

#include "HTML/GumboArena.h"
#include "HTML/HTMLTagScan.h"
#include "Platform/Ascii.h"
#include "Platform/Unicode.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace corvane {

namespace {

// NUL cannot travel through gumbo's C strings, and ill-formed UTF-8 would reach the tree's
// names unchanged; both become U+FFFD first. Most messages need neither, so they are not copied.
std::string_view cleanInput(std::string_view html, std::string& storage)
{
    const bool hasNul = html.find('\0') != std::string_view::npos;
    const bool valid = Unicode::isValidUtf8(html);
    if (!hasNul && valid) {
        return html;
    }
    if (!valid) {
        storage = Unicode::utf8(Unicode::scalars(html));
    } else {
        storage.assign(html);
    }
    if (hasNul) {
        std::string replaced;
        replaced.reserve(storage.size() + 16);
        for (char c : storage) {
            if (c == '\0') {
                replaced += "\xEF\xBF\xBD";
            } else {
                replaced.push_back(c);
            }
        }
        storage = std::move(replaced);
    }
    return storage;
}

std::string nameInTag(GumboStringPiece tag)
{
    if (tag.length < 2 || tag.data[0] != '<') {
        return {};
    }
    gumbo_tag_from_original_text(&tag);
    return Ascii::lowercased(std::string_view(tag.data == nullptr ? "" : tag.data, tag.length));
}

std::string elementName(const GumboElement& element)
{
    if (element.tag != GUMBO_TAG_UNKNOWN) {
        return gumbo_normalized_tagname(element.tag);
    }
    return nameInTag(element.original_tag);
}

// The name in the end tag that closed an element of unknown name, when it is another name.
// Gumbo matches an end tag of unknown name to the innermost open element of any unknown name
// ("</v:oval>" closes an open "v:stroke"); a browser matches names.
std::string mismatchedEndTag(const GumboNode& node)
{
    const GumboElement& element = node.v.element;
    if (element.tag != GUMBO_TAG_UNKNOWN || element.tag_namespace != GUMBO_NAMESPACE_HTML
        || (node.parse_flags & GUMBO_INSERTION_IMPLICIT_END_TAG) != 0 || element.original_end_tag.length < 3
        || element.original_end_tag.data[1] != '/') {
        return {};
    }
    std::string endName = nameInTag(element.original_end_tag);
    return endName == nameInTag(element.original_tag) ? std::string() : endName;
}

// The HTML standard's special elements: an end tag of another name is not looked for beyond one.
bool isSpecial(std::string_view name)
{
    static constexpr std::array<std::string_view, 83> names{"address", "applet", "area", "article", "aside", "base",
        "basefont", "bgsound", "blockquote", "body", "br", "button", "caption", "center", "col", "colgroup", "dd",
        "details", "dir", "div", "dl", "dt", "embed", "fieldset", "figcaption", "figure", "footer", "form", "frame",
        "frameset", "h1", "h2", "h3", "h4", "h5", "h6", "head", "header", "hgroup", "hr", "html", "iframe", "img",
        "input", "keygen", "li", "link", "listing", "main", "marquee", "menu", "meta", "nav", "noembed", "noframes",
        "noscript", "object", "ol", "p", "param", "plaintext", "pre", "script", "search", "section", "select",
        "source", "style", "summary", "table", "tbody", "td", "template", "textarea", "tfoot", "th", "thead",
        "title", "tr", "track", "ul", "wbr", "xmp"};
    return std::find(names.begin(), names.end(), name) != names.end();
}

// An element of gumbo's tree on the way from the document to the node being copied, with the
// node of ours that its children go into.
struct Frame {
    const GumboNode* node;
    HTMLNode* target;
};

// Ends the innermost element of `path`. When gumbo closed it with the end tag of another unknown
// name, that tag is applied as the HTML standard says: it closes the nearest open element of its
// name, unless a special element comes first (then it changes nothing). The elements it closes
// stay open in gumbo's tree, so whatever gumbo puts into them from now on goes after the element
// closed.
void closeElement(std::vector<Frame>& path)
{
    const Frame closing = path.back();
    path.pop_back();
    if (closing.node->type != GUMBO_NODE_ELEMENT) {
        return;
    }
    const std::string endName = mismatchedEndTag(*closing.node);
    if (endName.empty()) {
        return;
    }
    // Where content goes now, and what is open around it.
    HTMLNode* matched = closing.target;
    while (matched->isElement() && matched->name() != endName && !isSpecial(matched->name())) {
        matched = matched->parent();
    }
    if (!matched->isElement() || matched->name() != endName) {
        return;
    }
    // Targets grow shallower towards the document: those at or below the matched element are the
    // ones it closes.
    HTMLNode* const after = matched->parent();
    HTMLNode* open = closing.target;
    for (auto frame = path.rbegin(); frame != path.rend(); ++frame) {
        while (open != frame->target && open != matched) {
            open = open->parent();
        }
        if (open != frame->target) {
            break;
        }
        frame->target = after;
    }
}

bool isTopLevelName(std::string_view name)
{
    return name == "html" || name == "head" || name == "body" || name == "frameset";
}

// The deepest nesting of elements below html, head and body.
std::size_t elementDepth(const HTMLNode& root)
{
    std::size_t deepest = 0;
    std::vector<std::pair<const HTMLNode*, std::size_t>> stack{{&root, 0}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        for (const HTMLNode* child = node->firstChild(); child != nullptr; child = child->nextSibling()) {
            if (child->isElement()) {
                const std::size_t childDepth = isTopLevelName(child->name()) ? depth : depth + 1;
                deepest = std::max(deepest, childDepth);
                stack.emplace_back(child, childDepth);
            }
        }
    }
    return deepest;
}

}  // namespace

HTMLDocument::HTMLDocument()
{
    root_ = &make(HTMLNode::Kind::document, {}, {});
}

HTMLDocument::~HTMLDocument()
{
    for (std::size_t index = 0; index < nodeCount_; ++index) {
        std::destroy_at(nodeAt(index));
    }
}

HTMLNode* HTMLDocument::nodeAt(std::size_t index) const noexcept
{
    return std::launder(reinterpret_cast<HTMLNode*>(blocks_[index / nodesPerBlock]->storage)) + index % nodesPerBlock;
}

HTMLNode& HTMLDocument::make(HTMLNode::Kind kind, std::string name, std::string data)
{
    if (nodeCount_ % nodesPerBlock == 0) {
        blocks_.push_back(std::make_unique<Block>());
    }
    auto* slot = reinterpret_cast<HTMLNode*>(blocks_.back()->storage) + nodeCount_ % nodesPerBlock;
    HTMLNode* node = std::construct_at(slot, HTMLNode::Key(), kind, std::move(name), std::move(data));
    ++nodeCount_;
    return *node;
}

HTMLDocument::TooLarge::TooLarge()
    : std::runtime_error("HTML document too large for its size")
{
}

std::unique_ptr<HTMLDocument> HTMLDocument::parse(std::string_view html)
{
    std::string storage;
    const std::string_view input = cleanInput(html, storage);
    if (HTMLTagScan::mostAttributesInOneTag(input) > maxAttributesPerTag) {
        throw TooLarge();
    }
    GumboArena arena(input.size() * treeBytesPerInputByte + treeBytesAllowance);
    const GumboOutput* output = arena.parse(input);
    if (arena.overran()) {
        throw TooLarge();
    }
    if (output == nullptr || output->document == nullptr) {
        return nullptr;
    }
    std::unique_ptr<HTMLDocument> document(new HTMLDocument());
    document->copy(*output->document);
    document->depth_ = elementDepth(*document->root_);
    return document;
}

// Copies gumbo's tree in document order with an explicit stack. Where gumbo closed an element of
// unknown name with the end tag of another, the content it then put into still open ancestors
// goes where a browser puts it: after the element the end tag names.
void HTMLDocument::copy(const GumboNode& gumboDocument)
{
    std::vector<Frame> path{{&gumboDocument, root_}};
    // Null marks the end of the innermost element of `path`.
    std::vector<const GumboNode*> stack;
    const auto pushChildren = [&stack](const GumboVector& children) {
        for (unsigned int index = children.length; index > 0; --index) {
            stack.push_back(static_cast<const GumboNode*>(children.data[index - 1]));
        }
    };
    pushChildren(gumboDocument.v.document.children);
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        if (node == nullptr) {
            closeElement(path);
            continue;
        }
        HTMLNode& parent = *path.back().target;
        switch (node->type) {
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            const GumboElement& element = node->v.element;
            HTMLNode& copy = make(HTMLNode::Kind::element, elementName(element), {});
            copy.attributes_.reserve(element.attributes.length);
            for (unsigned int index = 0; index < element.attributes.length; ++index) {
                const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[index]);
                copy.attributes_.push_back({attribute->name, attribute->value});
            }
            parent.appendChild(copy);
            path.push_back({node, &copy});
            stack.push_back(nullptr);
            pushChildren(element.children);
            break;
        }
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_CDATA:
        case GUMBO_NODE_WHITESPACE:
            parent.appendChild(make(HTMLNode::Kind::text, {}, node->v.text.text));
            break;
        case GUMBO_NODE_COMMENT:
            parent.appendChild(make(HTMLNode::Kind::comment, {}, node->v.text.text));
            break;
        case GUMBO_NODE_DOCUMENT:
            break;
        }
    }
}
HTMLNode* HTMLDocument::body() const noexcept
{
    for (HTMLNode* html = root_->firstChild(); html != nullptr; html = html->nextSibling()) {
        if (!html->isElement() || html->name() != "html") {
            continue;
        }
        for (HTMLNode* child = html->firstChild(); child != nullptr; child = child->nextSibling()) {
            if (child->isElement() && child->name() == "body") {
                return child;
            }
        }
    }
    return nullptr;
}

std::vector<HTMLNode*> HTMLDocument::elementsNamed(std::string_view name) const
{
    std::vector<HTMLNode*> result;
    HTMLNode* node = root_->firstChild();
    while (node != nullptr) {
        if (node->isElement() && node->name() == name) {
            result.push_back(node);
        }
        if (node->firstChild() != nullptr) {
            node = node->firstChild();
            continue;
        }
        while (node != nullptr && node->nextSibling() == nullptr) {
            node = node->parent();
            if (node == root_) {
                node = nullptr;
            }
        }
        if (node != nullptr) {
            node = node->nextSibling();
        }
    }
    return result;
}

}  // namespace corvane
