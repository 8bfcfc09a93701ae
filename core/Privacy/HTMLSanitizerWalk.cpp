#include "Privacy/HTMLSanitizer.h"

#include "HTML/HTMLNode.h"
#include "HTML/HTMLSerializer.h"
#include "Platform/SideBySide.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>
#include <utility>

namespace corvane::HTMLSanitizer {

namespace {

using Names = std::unordered_set<std::string_view>;

const Names& removedElements()
{
    static const Names names{"script", "iframe", "frame", "frameset", "object", "embed", "applet", "link", "meta",
        "base", "title", "svg", "math", "template", "audio", "video", "source", "track", "canvas", "portal", "input",
        "select", "textarea", "option", "optgroup", "datalist", "keygen", "param", "noembed", "noframes", "xmp",
        "plaintext", "head", "style", "dialog", "slot"};
    return names;
}

const Names& unwrappedElements()
{
    static const Names names{"form", "noscript", "button", "label", "fieldset", "legend", "html", "body", "picture"};
    return names;
}

bool isRemoved(const std::string& name)
{
    return removedElements().contains(name) || name.find(':') != std::string::npos;
}

bool isImage(const std::string& name)
{
    return name == "img" || name == "image";
}

bool isLink(const std::string& name)
{
    return name == "a" || name == "area";
}

// A name the serialiser could not write is treated like a wrapper.
bool isUnwrapped(const std::string& name)
{
    return unwrappedElements().contains(name) || name.empty();
}

// Applies the rules to one node below the walk's start. False when the node went or holds
// nothing to walk; an element to unwrap is left to the caller, once its children are known.
bool visit(HTMLNode& node, State& state)
{
    if (node.kind() == HTMLNode::Kind::comment || node.kind() == HTMLNode::Kind::document) {
        node.remove();
        return false;
    }
    if (!node.isElement()) {
        return false;
    }
    const std::string& name = node.name();
    if (isRemoved(name)) {
        node.remove();
        return false;
    }
    if (isImage(name)) {
        if (!sanitizeImage(node, state)) {
            return false;
        }
    } else {
        sanitizeAttributes(node, state);
    }
    if (isLink(name)) {
        sanitizeLink(node, state);
    }
    return true;
}

void pushChildren(std::vector<HTMLNode*>& stack, const HTMLNode& parent)
{
    for (HTMLNode* child = parent.lastChild(); child != nullptr; child = child->previousSibling()) {
        stack.push_back(child);
    }
}

// An element whose rules only rewrite its attributes: walk() of it changes nothing outside it.
bool walksApart(const HTMLNode& node)
{
    const std::string& name = node.name();
    return node.isElement() && !isRemoved(name) && !isImage(name) && !isLink(name) && !isUnwrapped(name);
}

// The nodes below and with `start` in the order walk() meets them, each with the number of nodes
// in its subtree, so that a subtree is the run of that many nodes from its root on.
struct PreOrder {
    std::vector<HTMLNode*> nodes;
    std::vector<std::size_t> sizes;
};

PreOrder preOrder(HTMLNode& start)
{
    PreOrder order;
    std::vector<std::size_t> parents;
    std::vector<std::pair<HTMLNode*, std::size_t>> stack{{&start, 0}};
    while (!stack.empty()) {
        const auto [node, parent] = stack.back();
        stack.pop_back();
        const std::size_t index = order.nodes.size();
        order.nodes.push_back(node);
        parents.push_back(parent);
        for (HTMLNode* child = node->lastChild(); child != nullptr; child = child->previousSibling()) {
            stack.emplace_back(child, index);
        }
    }
    order.sizes.assign(order.nodes.size(), 1);
    // A subtree's nodes come after its root, so each size is complete before it is added on.
    for (std::size_t index = order.nodes.size() - 1; index > 0; --index) {
        order.sizes[parents[index]] += order.sizes[index];
    }
    return order;
}

// What one subtree walked apart found, or (without a root) what the walk above them found
// between two such subtrees.
struct Piece {
    HTMLNode* root = nullptr;
    std::size_t size = 0;
    State state;
    std::string html;
};

void absorb(State& into, State&& piece)
{
    into.trackersBlocked += piece.trackersBlocked;
    std::move(piece.trackerHosts.begin(), piece.trackerHosts.end(), std::back_inserter(into.trackerHosts));
    into.remoteBlocked += piece.remoteBlocked;
    std::move(piece.linkWarnings.begin(), piece.linkWarnings.end(), std::back_inserter(into.linkWarnings));
    into.contentIds.merge(piece.contentIds);
    into.explicitColors = into.explicitColors || piece.explicitColors;
}

// Walks the subtrees of pieces [first, last) and writes each out: nothing changes it after its walk.
void walkPieces(std::vector<Piece>::iterator first, std::vector<Piece>::iterator last)
{
    for (auto piece = first; piece != last; ++piece) {
        if (piece->root != nullptr) {
            walk(*piece->root, piece->state);
            piece->html = HTMLSerializer::outerHTML(*piece->root);
        }
    }
}

}  // namespace

void walk(HTMLNode& start, State& state)
{
    sanitizeAttributes(start, state);
    std::vector<HTMLNode*> stack;
    pushChildren(stack, start);
    while (!stack.empty()) {
        HTMLNode& node = *stack.back();
        stack.pop_back();
        if (!visit(node, state)) {
            continue;
        }
        pushChildren(stack, node);
        if (isUnwrapped(node.name())) {
            node.unwrap();
        }
    }
}

std::vector<HTMLSerializer::WrittenApart> walkInParts(HTMLNode& start, State& state, std::size_t parts)
{
    const PreOrder order = preOrder(start);
    const std::size_t partSize = std::max<std::size_t>(1, order.nodes.size() / std::max<std::size_t>(1, parts));
    // The walk as walk() makes it, except that a subtree of at most a part's size that walk() of
    // its root would sanitise alike is set aside as a piece. Pieces and what lies between them
    // keep document order, so their findings join in the order walk() finds them.
    std::vector<Piece> pieces(1);
    pieces.back().state.allowRemoteImages = state.allowRemoteImages;
    sanitizeAttributes(start, pieces.back().state);
    std::size_t setAside = 0;
    for (std::size_t index = 1; index < order.nodes.size();) {
        HTMLNode& node = *order.nodes[index];
        const std::size_t size = order.sizes[index];
        if (size <= partSize && walksApart(node)) {
            pieces.push_back({.root = &node, .size = size, .state = {.allowRemoteImages = state.allowRemoteImages}});
            pieces.push_back({.state = {.allowRemoteImages = state.allowRemoteImages}});
            setAside += size;
            index += size;
            continue;
        }
        if (!visit(node, pieces.back().state)) {
            // Gone, or nothing below it to walk.
            index += size;
            continue;
        }
        // Its children, next in the order, stay next after it.
        if (isUnwrapped(node.name())) {
            node.unwrap();
        }
        ++index;
    }

    // Runs of pieces of about equal size, side by side. Each subtree is only ever touched by its
    // own walk, and its root stays where it is.
    std::vector<std::vector<Piece>::iterator> bounds{pieces.begin()};
    auto piece = pieces.begin();
    std::size_t reached = 0;
    for (std::size_t part = 1; part < parts; ++part) {
        while (piece != pieces.end() && reached < setAside * part / parts) {
            reached += piece->size;
            ++piece;
        }
        if (piece != bounds.back()) {
            bounds.push_back(piece);
        }
    }
    if (bounds.back() != pieces.end()) {
        bounds.push_back(pieces.end());
    }
    sideBySide(bounds.size() - 1, [&](std::size_t run, bool) { walkPieces(bounds[run], bounds[run + 1]); });
    std::vector<HTMLSerializer::WrittenApart> written;
    for (Piece& found : pieces) {
        absorb(state, std::move(found.state));
        if (found.root != nullptr) {
            written.push_back({.node = found.root, .html = std::move(found.html)});
        }
    }
    return written;
}

}  // namespace corvane::HTMLSanitizer
