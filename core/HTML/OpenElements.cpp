#include "HTML/OpenElements.h"

namespace corvane {

OpenElements::OpenElements(HTMLNode& document)
{
    // The document stops every search, as the html element does in a parser.
    entries_.push_back({&document, 0, false});
}

void OpenElements::push(HTMLNode& element, Role role)
{
    const std::size_t depth = entries_.size();
    entries_.push_back(
        {&element, role == Role::special ? depth : entries_.back().nearestSpecial, role == Role::unknown});
    if (role == Role::unknown) {
        unknown_[element.name()].push_back(depth);
    }
}

void OpenElements::popTo(std::size_t depth)
{
    while (entries_.size() > depth + 1) {
        const Entry& entry = entries_.back();
        if (entry.indexed) {
            // An emptied list stays for the next element of the name.
            unknown_.find(entry.node->name())->second.pop_back();
        }
        entries_.pop_back();
    }
}

std::optional<std::size_t> OpenElements::closedBy(const std::string& name) const
{
    const auto found = unknown_.find(name);
    if (found == unknown_.end() || found->second.empty()) {
        return std::nullopt;
    }
    const std::size_t depth = found->second.back();
    if (entries_.back().nearestSpecial > depth) {
        return std::nullopt;
    }
    return depth;
}

}  // namespace corvane
