#pragma once

#include "CoreModel/Bytes.h"
#include "Privacy/SanitizedHTML.h"

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The one HTML document that printing and PDF export render for a message: a header block with
// the title and header fields, then the sanitised body with its inline images embedded, or the
// plain text.
namespace corvane::PrintDocument {

// One row of the header table, such as the sender.
struct Field {
    std::string label;
    std::string value;
};

struct InlineImage {
    Bytes data;
    std::string mimeType;
};

// Keyed by content id as the message's parts name it.
using InlineImages = std::map<std::string, InlineImage>;

inline constexpr std::size_t maxInlineImageBytes = 10'000'000;
inline constexpr std::array<std::string_view, 6> rasterTypes{
    "image/png", "image/jpeg", "image/jpg", "image/gif", "image/webp", "image/bmp"};

// With `sanitized` the HTML body is printed and `plainText` ignored.
std::string html(std::string_view title, const std::vector<Field>& fields, const SanitizedHTML* sanitized,
    std::string_view plainText, const InlineImages& inlineImages);
std::string headerHTML(std::string_view title, const std::vector<Field>& fields);
// The header's rules, in a cascade layer of their own that the document declares before any of
// the message's styles, every declaration important: the message's CSS cannot restyle them.
std::string_view headerStylesheet();
std::string escape(std::string_view text);
// Replaces the inline-part addresses of a sanitised document by data addresses of the raster
// images among `images` (at most maxInlineImageBytes each), any other by "about:blank".
std::string embedImages(std::string_view document, const InlineImages& images);

}  // namespace corvane::PrintDocument
