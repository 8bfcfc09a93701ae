/*
 * Makes two small decisions for the editor without keeping any state: which link a typed text asks
 * for, and which character a list command looks at.
 */
#include "Compose/FormattingRules.h"

#include "Compose/ComposeHTML.h"
#include "Platform/Unicode.h"

#include <algorithm>

namespace corvane::FormattingRules {

LinkTarget linkTarget(std::string_view text)
{
    const std::string trimmed = Unicode::trimmed(text);
    if (trimmed.empty()) {
        return {};
    }
    std::string url = trimmed;
    const std::string lower = Unicode::lowercasedOrAscii(trimmed);
    if (trimmed.find("://") == std::string::npos && !lower.starts_with("mailto:")) {
        url = (trimmed.find('@') != std::string::npos ? "mailto:" : "https://") + trimmed;
    }
    if (const auto link = ComposeHTML::link(url)) {
        return {LinkTarget::Kind::link, *link};
    }
    return {LinkTarget::Kind::invalid, {}};
}

std::size_t listProbe(std::size_t bodyLength, std::size_t selectionStart)
{
    // Testing for zero first keeps bodyLength - 1 from wrapping around. With a length of 5, a
    // start of 5 gives 4 and a start of 2 stays 2.
    return std::min(bodyLength == 0 ? 0 : bodyLength - 1, selectionStart);
}

}  // namespace corvane::FormattingRules
