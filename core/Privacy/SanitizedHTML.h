#pragma once

#include "CoreModel/EnumRawValues.h"
#include "Privacy/LinkWarning.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

// A received message's HTML as a standalone document that runs no script and loads nothing
// unless allowed, with what the sanitiser found on the way.
struct SanitizedHTML {
    // Which base stylesheet the document carries.
    enum class ColorMode { adaptive, ownDarkMode, light };

    std::string html;
    std::int64_t trackersBlocked = 0;       // every removed tracker image
    std::int64_t remoteBlocked = 0;         // every refused remote reference
    std::vector<std::string> trackerHosts;  // lower case, each once, sorted
    std::vector<LinkWarning> linkWarnings;  // in document order
    std::set<std::string> contentIds;       // referenced through "cid:", unencoded
    ColorMode colorMode = ColorMode::adaptive;

    friend bool operator==(const SanitizedHTML&, const SanitizedHTML&) = default;
};

template <>
struct EnumRawValues<SanitizedHTML::ColorMode> {
    static constexpr std::string_view typeName = "SanitizedHTML.ColorMode";
    static constexpr std::array<std::pair<SanitizedHTML::ColorMode, std::string_view>, 3> cases{{
        {SanitizedHTML::ColorMode::adaptive, "adaptive"},
        {SanitizedHTML::ColorMode::ownDarkMode, "ownDarkMode"},
        {SanitizedHTML::ColorMode::light, "light"},
    }};
};

}  // namespace corvane
