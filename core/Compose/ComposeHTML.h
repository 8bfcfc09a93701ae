#pragma once

#include "Compose/RichBody.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::ComposeHTML {

// The two bodies of the outgoing message made from a rich body, and the inline images it shows.
struct Output {
    // A complete HTML document.
    std::string html;
    std::string text;
    // The keys (not the content ids) of the images the HTML shows, in body order, once per place.
    std::vector<std::string> contentIds;

    friend bool operator==(const Output&, const Output&) = default;
};

// `contentIds` maps each inline-image key to its content id (empty when it has none). The HTML is
// written element by element from a fixed vocabulary; colours and fonts are not carried over.
Output convert(const RichBody& body, const std::map<std::string, std::string>& contentIds);

// & < > " ' as entities, U+2028 and U+2029 as <br>.
std::string escape(std::string_view text);
// The link when its scheme is http, https or mailto; none for any other scheme, none without one,
// and none for text that is no URL (blanks, control characters).
std::optional<std::string> link(const std::optional<std::string>& value);
// Without the leading tabs, bullets and spaces of a list marker.
std::string_view stripListMarker(std::string_view text);

}  // namespace corvane::ComposeHTML
