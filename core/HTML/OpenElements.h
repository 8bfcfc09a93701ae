#pragma once

#include "HTML/HTMLNode.h"

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvane {

// The elements open where a tree being built puts its content, from the document down, as the
// HTML standard's stack of open elements: what an end tag of an unknown name closes is found in
// constant time, however deep the tree.
class OpenElements {
public:
    // How an element takes part in end tag matching.
    enum class Role {
        ordinary,
        special,  // the HTML standard's special elements: a search for an end tag's element stops here
        unknown,  // a name the parser does not know, which only an end tag of the same name closes
    };

    explicit OpenElements(HTMLNode& document);

    // Content now goes into `element`, a child of the current node.
    void push(HTMLNode& element, Role role);
    // Content goes into the open element at `depth` again (0 is the document); deeper ones close.
    void popTo(std::size_t depth);
    std::size_t depth() const noexcept { return entries_.size() - 1; }
    HTMLNode& at(std::size_t depth) const noexcept { return *entries_[depth].node; }
    // The depth of the element that an end tag of this unknown name closes: the nearest open
    // element of the name, unless a special element comes first. Nothing when none is closed.
    std::optional<std::size_t> closedBy(const std::string& name) const;

private:
    struct Entry {
        HTMLNode* node;
        std::size_t nearestSpecial;  // the depth of the nearest special element here or nearer the document
        bool indexed;
    };
    std::vector<Entry> entries_;
    // The depths of the open unknown elements of each name.
    std::unordered_map<std::string, std::vector<std::size_t>> unknown_;
};

}  // namespace corvane
