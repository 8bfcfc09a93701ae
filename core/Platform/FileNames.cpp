/*
 * Reduces an arbitrary name to a single path component within a byte limit. safeFilename() first
 * drops unwanted scalars, then trims white space and leading dots, and shortens only what is still
 * too long. For that it splits the name with pathExtension() and cuts both parts on grapheme
 * boundaries, so no visible character is left half.
 */
#include "Platform/FileNames.h"

#include "Platform/TextSegments.h"
#include "Platform/Unicode.h"

#include <algorithm>
#include <array>
#include <vector>

namespace corvane {

namespace {

constexpr std::size_t maximumNameBytes = 200;
constexpr std::size_t maximumExtensionBytes = 20;

bool isRemoved(char32_t scalar)
{
    static constexpr std::array<char32_t, 15> invisible{0x200B, 0x200C, 0x200D, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C,
        0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069, 0xFEFF};
    if (scalar == U'/' || scalar == U'\\' || scalar == U':' || scalar == 0) {
        return true;
    }
    if (Unicode::isControlOrFormat(scalar)) {
        return true;
    }
    for (const char32_t character : invisible) {
        if (scalar == character) {
            return true;
        }
    }
    return false;
}

// Drops whole user-perceived characters from the end until the text fits `limit` bytes.
std::string shortened(std::string_view text, std::size_t limit)
{
    std::vector<std::string_view> characters = TextSegments::graphemes(text);
    std::size_t size = text.size();
    while (size > limit && !characters.empty()) {
        // `size` tracks the bytes still kept, so the text is copied just once, at the end.
        size -= characters.back().size();
        characters.pop_back();
    }
    return std::string(text.substr(0, size));
}

}  // namespace

std::string_view pathExtension(std::string_view filename)
{
    // Trailing slashes are dropped first, so "a/b.txt/" still yields "txt"; a lone "/" stays and
    // ends up as an empty component.
    while (filename.size() > 1 && filename.back() == '/') {
        filename.remove_suffix(1);
    }
    if (const size_t slash = filename.rfind('/'); slash != std::string_view::npos) {
        filename.remove_prefix(slash + 1);
    }
    const size_t dot = filename.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return {};
    }
    return filename.substr(dot + 1);
}

std::string safeFilename(std::string_view name)
{
    std::u32string kept;
    for (const char32_t scalar : Unicode::scalars(name)) {
        if (!isRemoved(scalar)) {
            kept.push_back(scalar);
        }
    }
    std::string safe = Unicode::trimmed(Unicode::utf8(kept));
    // For a name made of dots alone the search finds nothing, and the minimum turns that into
    // erasing the whole text.
    safe.erase(0, std::min(safe.find_first_not_of('.'), safe.size()));
    if (safe.empty()) {
        return "attachment";
    }
    if (safe.size() <= maximumNameBytes) {
        return safe;
    }
    const std::string_view whole(safe);
    const std::string_view fullExtension = pathExtension(whole);
    const std::string_view fullBase
        = fullExtension.empty() ? whole : whole.substr(0, whole.size() - fullExtension.size() - 1);
    // The extension is cut first and the base gets the rest: "pdf" leaves 200 - 3 - 1 = 196 bytes.
    const std::string extension = shortened(fullExtension, maximumExtensionBytes);
    // The dot counts even without an extension, so such a name ends at 199 bytes.
    std::string base = shortened(fullBase, maximumNameBytes - extension.size() - 1);
    // The base comes back empty when its first character alone exceeds the limit.
    if (base.empty()) {
        base = "attachment";
    }
    return extension.empty() ? base : base + "." + extension;
}

}  // namespace corvane
