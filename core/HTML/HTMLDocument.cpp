#include "HTML/HTMLDocument.h"
#include "Platform/Ascii.h"

#include "Platform/Unicode.h"

#include <gumbo.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace corvane {

namespace {

// Gumbo's own teardown recurses on the depth of the tree. Every block of a parse comes from this
// arena instead and is freed with it, so gumbo_destroy_output is never called.
class GumboArena {
public:
    GumboArena() = default;
    GumboArena(const GumboArena&) = delete;
    GumboArena& operator=(const GumboArena&) = delete;
    ~GumboArena()
    {
        for (void* block : blocks_) {
            std::free(block);
        }
    }

    static void* allocate(void* userdata, std::size_t size) { return static_cast<GumboArena*>(userdata)->take(size); }
    // Blocks are released with the arena; gumbo's many small frees during the parse cost nothing.
    static void deallocate(void*, void*) { }

private:
    static constexpr std::size_t chunkSize = 1 << 20;
    static constexpr std::size_t alignment = alignof(std::max_align_t);

    void* take(std::size_t size)
    {
        size = (size + alignment - 1) & ~(alignment - 1);
        if (size > chunkSize / 4) {
            return newBlock(size);
        }
        if (size > remaining_) {
            next_ = static_cast<char*>(newBlock(chunkSize));
            remaining_ = chunkSize;
        }
        void* result = next_;
        next_ += size;
        remaining_ -= size;
        return result;
    }

    void* newBlock(std::size_t size)
    {
        void* block = std::malloc(size == 0 ? 1 : size);
        if (block == nullptr) {
            // Gumbo cannot take a failed allocation, and an exception cannot cross its C frames.
            std::abort();
        }
        blocks_.push_back(block);
        return block;
    }

    std::vector<void*> blocks_;
    char* next_ = nullptr;
    std::size_t remaining_ = 0;
};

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

std::string elementName(const GumboElement& element)
{
    if (element.tag != GUMBO_TAG_UNKNOWN) {
        return gumbo_normalized_tagname(element.tag);
    }
    GumboStringPiece original = element.original_tag;
    if (original.length < 2 || original.data[0] != '<') {
        return {};
    }
    gumbo_tag_from_original_text(&original);
    return Ascii::lowercased(std::string_view(original.data == nullptr ? "" : original.data, original.length));
}

bool isTopLevelElement(const GumboNode& node)
{
    if (node.type != GUMBO_NODE_ELEMENT) {
        return false;
    }
    const GumboTag tag = node.v.element.tag;
    return tag == GUMBO_TAG_HTML || tag == GUMBO_TAG_HEAD || tag == GUMBO_TAG_BODY || tag == GUMBO_TAG_FRAMESET;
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

std::unique_ptr<HTMLDocument> HTMLDocument::parse(std::string_view html)
{
    std::string storage;
    const std::string_view input = cleanInput(html, storage);

    GumboArena arena;
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &GumboArena::allocate;
    options.deallocator = &GumboArena::deallocate;
    options.userdata = &arena;
    // Errors are never read; recording them only costs memory.
    options.max_errors = 0;
    const GumboOutput* output = gumbo_parse_with_options(&options, input.data(), input.size());
    if (output == nullptr || output->document == nullptr) {
        return nullptr;
    }

    std::unique_ptr<HTMLDocument> document(new HTMLDocument());
    struct Pending {
        const GumboNode* node;
        HTMLNode* parent;
        std::size_t parentDepth;
    };
    std::vector<Pending> stack;
    const auto pushChildren = [&stack](const GumboVector& children, HTMLNode* parent, std::size_t depth) {
        for (unsigned int index = children.length; index > 0; --index) {
            stack.push_back({static_cast<const GumboNode*>(children.data[index - 1]), parent, depth});
        }
    };
    pushChildren(output->document->v.document.children, document->root_, 0);
    while (!stack.empty()) {
        const Pending pending = stack.back();
        stack.pop_back();
        const GumboNode& node = *pending.node;
        switch (node.type) {
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            const GumboElement& element = node.v.element;
            HTMLNode& copy = document->make(HTMLNode::Kind::element, elementName(element), {});
            copy.attributes_.reserve(element.attributes.length);
            for (unsigned int index = 0; index < element.attributes.length; ++index) {
                const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[index]);
                copy.attributes_.push_back({attribute->name, attribute->value});
            }
            pending.parent->appendChild(copy);
            const std::size_t depth = isTopLevelElement(node) ? pending.parentDepth : pending.parentDepth + 1;
            document->depth_ = std::max(document->depth_, depth);
            pushChildren(element.children, &copy, depth);
            break;
        }
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_CDATA:
        case GUMBO_NODE_WHITESPACE:
            pending.parent->appendChild(document->make(HTMLNode::Kind::text, {}, node.v.text.text));
            break;
        case GUMBO_NODE_COMMENT:
            pending.parent->appendChild(document->make(HTMLNode::Kind::comment, {}, node.v.text.text));
            break;
        case GUMBO_NODE_DOCUMENT:
            break;
        }
    }
    return document;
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
