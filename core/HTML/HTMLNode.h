#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class HTMLDocument;

struct HTMLAttribute {
    std::string name;  // lower case for HTML elements, as the parser normalises it
    std::string value;
};

// One node of a parsed document. Nodes belong to their HTMLDocument, which frees them all at
// once without walking the tree; removing a node only unlinks it, so pointers to removed nodes
// stay valid until the document goes.
class HTMLNode {
public:
    enum class Kind { document, element, text, comment };

    // Only a document makes nodes.
    class Key {
        friend class HTMLDocument;
        Key() = default;
    };
    HTMLNode(Key, Kind kind, std::string name, std::string data);
    HTMLNode(const HTMLNode&) = delete;
    HTMLNode& operator=(const HTMLNode&) = delete;

    Kind kind() const noexcept { return kind_; }
    bool isElement() const noexcept { return kind_ == Kind::element; }
    // The lower-case tag name of an element; empty for other kinds.
    const std::string& name() const noexcept { return name_; }
    // The character data of a text or comment node.
    const std::string& data() const noexcept { return data_; }

    HTMLNode* parent() const noexcept { return parent_; }
    HTMLNode* firstChild() const noexcept { return firstChild_; }
    HTMLNode* lastChild() const noexcept { return lastChild_; }
    HTMLNode* previousSibling() const noexcept { return previous_; }
    HTMLNode* nextSibling() const noexcept { return next_; }
    std::vector<HTMLNode*> children() const;

    const std::vector<HTMLAttribute>& attributes() const noexcept { return attributes_; }
    std::vector<HTMLAttribute>& attributes() noexcept { return attributes_; }
    // Borrows from this node until the attribute is changed or removed. Null when absent.
    const std::string* attribute(std::string_view name) const noexcept;
    std::string attributeOrEmpty(std::string_view name) const;
    void setAttribute(std::string_view name, std::string value);
    // False when there was no such attribute.
    bool removeAttribute(std::string_view name) noexcept;
    void setAttributes(std::vector<HTMLAttribute> attributes) noexcept { attributes_ = std::move(attributes); }

    // Unlinks the node with its subtree from its parent.
    void remove() noexcept;
    // Puts the node's children in its place and unlinks the node.
    void unwrap() noexcept;
    // Unlinks every child.
    void removeAllChildren() noexcept;
    void appendChild(HTMLNode& child) noexcept;

    // The concatenated character data of the text nodes below an element (data of style
    // elements, for instance).
    std::string dataContent() const;
    // The text a reader sees: the text below the node with runs of white space made single
    // spaces, block boundaries and line breaks as spaces, trimmed at both ends.
    std::string normalizedText() const;

private:
    friend class HTMLDocument;

    Kind kind_;
    std::string name_;
    std::string data_;
    std::vector<HTMLAttribute> attributes_;
    HTMLNode* parent_ = nullptr;
    HTMLNode* firstChild_ = nullptr;
    HTMLNode* lastChild_ = nullptr;
    HTMLNode* previous_ = nullptr;
    HTMLNode* next_ = nullptr;
};

}  // namespace corvane
