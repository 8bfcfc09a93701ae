#include "HTML/HTMLDocument.h"

#include "HTML/GumboArena.h"
#include "HTML/HTMLTagScan.h"
#include "HTML/OpenElements.h"
#include "Platform/Ascii.h"
#include "Platform/Unicode.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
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

// The name in a tag as the tokenizer reads it: from an ASCII letter after "<" (or "</") up to
// white space, "/" or ">", lower-cased. Empty when the text is not such a tag: gumbo's record
// of where a tag stands is sometimes off (after a "</>" it takes that in too), and such an
// element is better unwrapped than written out with a name that reads as other markup.
std::string nameInTag(GumboStringPiece tag, bool endTag)
{
    std::string_view text(tag.data == nullptr ? "" : tag.data, tag.length);
    const std::string_view opening = endTag ? "</" : "<";
    if (!text.starts_with(opening)) {
        return {};
    }
    text.remove_prefix(opening.size());
    if (text.empty() || !(Ascii::isLower(text.front()) || Ascii::isUpper(text.front()))) {
        return {};
    }
    return Ascii::lowercased(text.substr(0, text.find_first_of(" \t\n\f\r/>")));
}

std::string elementName(const GumboElement& element)
{
    if (element.tag != GUMBO_TAG_UNKNOWN) {
        return gumbo_normalized_tagname(element.tag);
    }
    return nameInTag(element.original_tag, false);
}

// The name in the end tag that closed an element of unknown name, when it is another name.
// Gumbo matches an end tag of unknown name to the innermost open element of any unknown name
// ("</v:oval>" closes an open "v:stroke"); a browser matches names.
std::string mismatchedEndTag(const GumboNode& node)
{
    const GumboElement& element = node.v.element;
    if (element.tag != GUMBO_TAG_UNKNOWN || element.tag_namespace != GUMBO_NAMESPACE_HTML
        || (node.parse_flags & GUMBO_INSERTION_IMPLICIT_END_TAG) != 0) {
        return {};
    }
    std::string endName = nameInTag(element.original_end_tag, true);
    return endName == nameInTag(element.original_tag, false) ? std::string() : endName;
}

// The HTML standard's special elements, by namespace: the search for the element that an end tag
// closes stops at one.
bool isSpecial(const GumboElement& element)
{
    using Table = std::array<bool, GUMBO_TAG_LAST + 1>;
    const auto table = [](std::initializer_list<const char*> names) {
        Table result{};
        for (const char* name : names) {
            result[gumbo_tag_enum(name)] = true;
        }
        result[GUMBO_TAG_UNKNOWN] = false;
        return result;
    };
    static const Table html
        = table({"address", "applet", "area", "article", "aside", "base", "basefont", "bgsound", "blockquote", "body",
            "br", "button", "caption", "center", "col", "colgroup", "dd", "details", "dir", "div", "dl", "dt", "embed",
            "fieldset", "figcaption", "figure", "footer", "form", "frame", "frameset", "h1", "h2", "h3", "h4", "h5",
            "h6", "head", "header", "hgroup", "hr", "html", "iframe", "img", "input", "keygen", "li", "link", "listing",
            "main", "marquee", "menu", "meta", "nav", "noembed", "noframes", "noscript", "object", "ol", "p", "param",
            "plaintext", "pre", "script", "search", "section", "select", "source", "style", "summary", "table", "tbody",
            "td", "template", "textarea", "tfoot", "th", "thead", "title", "tr", "track", "ul", "wbr", "xmp"});
    static const Table mathML = table({"mi", "mo", "mn", "ms", "mtext", "annotation-xml"});
    static const Table svg = table({"foreignobject", "desc", "title"});
    switch (element.tag_namespace) {
    case GUMBO_NAMESPACE_HTML:
        return html[element.tag];
    case GUMBO_NAMESPACE_MATHML:
        return mathML[element.tag];
    case GUMBO_NAMESPACE_SVG:
        return svg[element.tag];
    }
    return false;
}

OpenElements::Role roleOf(const GumboElement& element)
{
    if (element.tag == GUMBO_TAG_UNKNOWN && element.tag_namespace == GUMBO_NAMESPACE_HTML) {
        return OpenElements::Role::unknown;
    }
    return isSpecial(element) ? OpenElements::Role::special : OpenElements::Role::ordinary;
}

// An element of gumbo's tree on the way from the document to the node being copied, with the
// depth in our open elements where its children go.
struct Frame {
    const GumboNode* node;
    std::size_t depth;
};

// Ends the innermost element of `path`. When gumbo closed it with the end tag of another unknown
// name, that tag is applied as the HTML standard says: it closes the nearest open element of its
// name, unless a special element comes first (then it changes nothing). The elements it closes
// stay open in gumbo's tree, so whatever gumbo puts into them from now on goes after the element
// closed.
void closeElement(std::vector<Frame>& path, OpenElements& open)
{
    const Frame closing = path.back();
    path.pop_back();
    if (closing.node->type == GUMBO_NODE_ELEMENT) {
        const std::string endName = mismatchedEndTag(*closing.node);
        const auto closed = endName.empty() ? std::nullopt : open.closedBy(endName);
        // Frames further out never put their content deeper than the frames inside them.
        for (auto frame = path.rbegin(); closed && frame != path.rend() && frame->depth >= *closed; ++frame) {
            frame->depth = *closed - 1;
        }
    }
    open.popTo(path.back().depth);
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
    GumboArena arena(input.size() * treeBytesPerInputByte + treeBytesAllowance);
    bool tooManyAttributes = false;
    const auto scan = [&] {
        tooManyAttributes = HTMLTagScan::mostAttributesInOneTag(input) > maxAttributesPerTag;
        if (tooManyAttributes) {
            arena.stop();
        }
    };
    // The scan of a large text runs on a thread of its own and stops the parse as soon as it
    // finds too many attributes; the parse stays on the caller, whose memory it reuses. Where no
    // thread can be had, the scan runs first.
    std::jthread scanner;
    if (input.size() >= bytesToScanBesideTheParse) {
        try {
            scanner = std::jthread(scan);
        } catch (const std::system_error&) {
            // Scanned first, below.
        }
    }
    if (!scanner.joinable()) {
        scan();
    }
    // Stopped already when the scan ran first and found too many.
    const GumboOutput* output = arena.parse(input);
    if (scanner.joinable()) {
        scanner.join();
    }
    if (tooManyAttributes || arena.overran()) {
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
    OpenElements open(*root_);
    std::vector<Frame> path{{&gumboDocument, 0}};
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
            closeElement(path, open);
            continue;
        }
        HTMLNode& parent = open.at(path.back().depth);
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
            open.push(copy, roleOf(element));
            path.push_back({node, open.depth()});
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
