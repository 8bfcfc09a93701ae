#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::FormattingRules {

// What the link field's text asks of the selection.
struct LinkTarget {
    enum class Kind { remove, link, invalid };
    Kind kind = Kind::remove;
    // Only for link.
    std::string url;

    friend bool operator==(const LinkTarget&, const LinkTarget&) = default;
};

// Blank text removes the link; a host name alone gets "https://", an address with "@" gets
// "mailto:"; anything but an http, https or mailto link is invalid.
LinkTarget linkTarget(std::string_view text);

// Where the list command looks to decide whether it adds or removes list formatting: the first
// paragraph of the selection, or the body's last character when the selection starts at its end.
std::size_t listProbe(std::size_t bodyLength, std::size_t selectionStart);

}  // namespace corvane::FormattingRules
