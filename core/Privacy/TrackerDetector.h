#pragma once

#include "Platform/ParsedURL.h"

#include <array>
#include <string_view>

// Tracking pixels: images that are invisible by size or style, or that load from a known
// open-tracking service or through the path of an open-tracking request.
namespace corvane::TrackerDetector {

// Lower-case host patterns, tested in order: a pattern ending in "." is a label prefix, any
// other a domain that matches itself and its subdomains.
extern const std::array<std::string_view, 59> trackerHosts;
// Lower-case fragments looked for in the lower-cased path and query.
extern const std::array<std::string_view, 21> trackerPaths;

// The image's width, height and style attributes; empty text counts as absent. True when the
// image is invisible or at most 2 pixels in one dimension.
bool isHidden(std::string_view width, std::string_view height, std::string_view style);
// `url` is the image's remote address, null when it has none.
bool isTracker(const ParsedURL* url, std::string_view width, std::string_view height, std::string_view style);

}  // namespace corvane::TrackerDetector
