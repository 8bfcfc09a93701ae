#pragma once

#include "HTML/HTMLNode.h"

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

struct GumboInternalNode;

namespace corvane {

// A parsed HTML document, built as browsers build it (HTML5 tree construction), in a mutable
// tree of our own. The parser's output is copied at once and released; nothing here recurses on
// the depth of the document, so a deeply nested message cannot exhaust the stack. Gumbo matches
// the end tag of an element of unknown name (Office's "v:oval") to any open element of unknown
// name; the copy moves what that left inside the wrong element to where a browser has it.
class HTMLDocument {
public:
    // Thrown by parse for a text that would take the parser far more work or memory than its
    // size warrants.
    class TooLarge : public std::runtime_error {
    public:
        TooLarge();
    };

    // The parser compares each attribute of a tag with every one before it.
    static constexpr std::size_t maxAttributesPerTag = 256;
    // The parser's memory for the tree, per byte of the text and beyond that. Dense markup
    // needs about 60 bytes for a byte; a parse that needs more is copying elements (open
    // formatting elements into every new paragraph), which turns kilobytes into a tree of
    // hundreds of megabytes.
    static constexpr std::size_t treeBytesPerInputByte = 64;
    static constexpr std::size_t treeBytesAllowance = 1 << 20;
    // From this size on, the scan for tags of too many attributes runs beside the parse.
    static constexpr std::size_t bytesToScanBesideTheParse = 256 * 1024;

    // Parses a whole document. NUL characters are read as U+FFFD and ill-formed UTF-8 as
    // U+FFFD per sequence. Null only when the parser gave no document; throws TooLarge past the
    // limits above.
    static std::unique_ptr<HTMLDocument> parse(std::string_view html);

    HTMLDocument(const HTMLDocument&) = delete;
    HTMLDocument& operator=(const HTMLDocument&) = delete;
    ~HTMLDocument();

    HTMLNode& root() noexcept { return *root_; }
    // The html element's body child; null for a frameset document.
    HTMLNode* body() const noexcept;
    // The elements of the given lower-case name anywhere below the root, in document order.
    std::vector<HTMLNode*> elementsNamed(std::string_view name) const;
    // The deepest nesting of elements, not counting html, head and body (which the parser always
    // makes): a body holding one div has depth 1.
    std::size_t depth() const noexcept { return depth_; }
    std::size_t nodeCount() const noexcept { return nodeCount_; }

private:
    // Nodes are made in blocks that never move, so node pointers stay valid, and are destroyed
    // one after the other with the document.
    static constexpr std::size_t nodesPerBlock = 256;
    struct Block {
        alignas(HTMLNode) std::byte storage[sizeof(HTMLNode) * nodesPerBlock];
    };

    HTMLDocument();
    HTMLNode& make(HTMLNode::Kind kind, std::string name, std::string data);
    void copy(const GumboInternalNode& gumboDocument);
    HTMLNode* nodeAt(std::size_t index) const noexcept;

    std::vector<std::unique_ptr<Block>> blocks_;
    std::size_t nodeCount_ = 0;
    HTMLNode* root_ = nullptr;
    std::size_t depth_ = 0;
};

}  // namespace corvane
