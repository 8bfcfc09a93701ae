/*
 * Edits the links of a document tree in place and reads attributes and text out of it. The links
 * must agree after an edit: what points at a node is its neighbour on either side or, where there
 * is none, the parent's first or last child. Edits free no node, so a subtree taken out by
 * remove() keeps its inner links and can be appended elsewhere. The text readers follow the same
 * links.
 */
#include "HTML/HTMLNode.h"

#include <algorithm>
#include <array>

namespace corvane {

namespace {

// Elements whose edges separate words in the text a reader sees.
bool separatesText(std::string_view name)
{
    static constexpr std::array<std::string_view, 38> names{"address", "article", "aside", "blockquote", "br",
        "caption", "dd", "div", "dl", "dt", "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3",
        "h4", "h5", "h6", "header", "hr", "li", "main", "nav", "ol", "p", "pre", "section", "table", "tbody", "td",
        "tfoot", "th", "thead", "tr", "ul"};
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Appends text with each run of white space (including no-break spaces) as one space, never
// starting the result with one.
void appendNormalized(std::string& out, std::string_view text)
{
    // The last character of out carries the state from one call to the next, so "a " and " b" from
    // two text nodes join as "a b". A no-break space is the two bytes C2 A0; a C2 before another
    // byte belongs to a different character and is copied.
    std::size_t index = 0;
    while (index < text.size()) {
        const auto byte = static_cast<unsigned char>(text[index]);
        std::size_t length = 0;
        if (byte == ' ' || byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r') {
            length = 1;
        } else if (byte == 0xC2 && index + 1 < text.size() && static_cast<unsigned char>(text[index + 1]) == 0xA0) {
            length = 2;
        }
        if (length == 0) {
            out.push_back(text[index]);
            ++index;
            continue;
        }
        if (!out.empty() && out.back() != ' ') {
            out.push_back(' ');
        }
        index += length;
    }
}

}  // namespace

HTMLNode::HTMLNode(Key, Kind kind, std::string name, std::string data)
    : kind_(kind)
    , name_(std::move(name))
    , data_(std::move(data))
{
}

std::vector<HTMLNode*> HTMLNode::children() const
{
    // A snapshot, so a caller can unlink nodes while going through it; following next_ would lose
    // the way, since remove() clears it.
    std::vector<HTMLNode*> result;
    for (HTMLNode* child = firstChild_; child != nullptr; child = child->next_) {
        result.push_back(child);
    }
    return result;
}

const std::string* HTMLNode::attribute(std::string_view name) const noexcept
{
    // Names are compared byte for byte, without folding case. The result points into attributes_,
    // so adding an attribute or erasing an earlier one can invalidate it.
    for (const HTMLAttribute& attribute : attributes_) {
        if (attribute.name == name) {
            return &attribute.value;
        }
    }
    return nullptr;
}

std::string HTMLNode::attributeOrEmpty(std::string_view name) const
{
    const std::string* value = attribute(name);
    return value == nullptr ? std::string() : *value;
}

void HTMLNode::setAttribute(std::string_view name, std::string value)
{
    for (HTMLAttribute& attribute : attributes_) {
        if (attribute.name == name) {
            attribute.value = std::move(value);
            return;
        }
    }
    attributes_.push_back({std::string(name), std::move(value)});
}

bool HTMLNode::removeAttribute(std::string_view name) noexcept
{
    const auto found = std::find_if(attributes_.begin(), attributes_.end(),
        [name](const HTMLAttribute& attribute) { return attribute.name == name; });
    if (found == attributes_.end()) {
        return false;
    }
    attributes_.erase(found);
    return true;
}

void HTMLNode::remove() noexcept
{
    if (parent_ == nullptr) {
        return;
    }
    (previous_ != nullptr ? previous_->next_ : parent_->firstChild_) = next_;
    (next_ != nullptr ? next_->previous_ : parent_->lastChild_) = previous_;
    parent_ = nullptr;
    previous_ = nullptr;
    next_ = nullptr;
}

void HTMLNode::unwrap() noexcept
{
    if (parent_ == nullptr) {
        return;
    }
    if (firstChild_ != nullptr) {
        for (HTMLNode* child = firstChild_; child != nullptr; child = child->next_) {
            child->parent_ = parent_;
        }
        // The children's links among themselves still hold; just the two ends need joining to the
        // outside. With a, this, b as siblings and x, y inside, the parent then lists a, x, y, b.
        firstChild_->previous_ = previous_;
        lastChild_->next_ = next_;
        (previous_ != nullptr ? previous_->next_ : parent_->firstChild_) = firstChild_;
        (next_ != nullptr ? next_->previous_ : parent_->lastChild_) = lastChild_;
        firstChild_ = nullptr;
        lastChild_ = nullptr;
        parent_ = nullptr;
        previous_ = nullptr;
        next_ = nullptr;
        return;
    }
    remove();
}

void HTMLNode::removeAllChildren() noexcept
{
    for (HTMLNode* child = firstChild_; child != nullptr;) {
        // Read before the links are cleared, or the walk would stop after the first child.
        HTMLNode* next = child->next_;
        child->parent_ = nullptr;
        child->previous_ = nullptr;
        child->next_ = nullptr;
        child = next;
    }
    firstChild_ = nullptr;
    lastChild_ = nullptr;
}

void HTMLNode::appendChild(HTMLNode& child) noexcept
{
    // Must come before lastChild_ is read: if the child is already the last one here, it would
    // otherwise become its own sibling. The child must not be this node or an ancestor of it,
    // which would close a loop.
    child.remove();
    child.parent_ = this;
    child.previous_ = lastChild_;
    (lastChild_ != nullptr ? lastChild_->next_ : firstChild_) = &child;
    lastChild_ = &child;
}

std::string HTMLNode::dataContent() const
{
    std::string result;
    // Direct text children alone count; text inside nested elements is left out.
    for (const HTMLNode* child = firstChild_; child != nullptr; child = child->next_) {
        if (child->kind_ == Kind::text) {
            result += child->data_;
        }
    }
    return result;
}

std::string HTMLNode::normalizedText() const
{
    std::string out;
    // Visits the subtree in document order through the sibling links, so deep trees need no stack.
    const HTMLNode* node = this;
    while (node != nullptr) {
        if (node->kind_ == Kind::text) {
            appendNormalized(out, node->data_);
        } else if (node->kind_ == Kind::element && separatesText(node->name_) && !out.empty() && out.back() != ' ') {
            out.push_back(' ');
        }
        if (node->firstChild_ != nullptr && node->kind_ != Kind::comment) {
            node = node->firstChild_;
            continue;
        }
        // Climbs until a node has a next sibling but stops at the starting node, so text beside
        // the subtree is never taken in.
        while (node != this && node->next_ == nullptr) {
            node = node->parent_;
        }
        node = node == this ? nullptr : node->next_;
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

}  // namespace corvane
