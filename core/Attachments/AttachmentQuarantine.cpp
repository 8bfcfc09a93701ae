#include "Attachments/AttachmentQuarantine.h"
#include "Platform/Ascii.h"

#include "Attachments/PathExtension.h"
#include "Platform/FileOperations.h"
#include "Platform/FileSystem.h"
#include "Platform/TextSegments.h"
#include "Platform/Unicode.h"
#include "Platform/Uuid.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace corvane::AttachmentQuarantine {

namespace fs = std::filesystem;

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
        size -= characters.back().size();
        characters.pop_back();
    }
    return std::string(text.substr(0, size));
}

std::string lowercased(std::string_view text)
{
    if (auto lowered = Unicode::lowercased(text)) {
        return std::move(*lowered);
    }
    return Ascii::lowercased(text);
}

}  // namespace

const std::unordered_set<std::string>& riskyExtensions()
{
    static const std::unordered_set<std::string> extensions{// code and links elsewhere
        "app", "pkg", "mpkg", "dmg", "command", "sh", "zsh", "bash", "csh", "tool", "scpt", "scptd", "applescript",
        "workflow", "terminal", "jar", "exe", "msi", "bat", "cmd", "com", "scr", "ps1", "vbs", "js", "jse", "wsf",
        "hta", "lnk", "iso", "img", "action", "definition", "inetloc", "webloc", "fileloc", "url", "docm", "xlsm",
        "pptm", "dotm", "xlam", "html", "htm", "shtml", "svg", "xhtml", "mht", "mhtml", "prefpane", "kext", "plugin",
        "service", "osax", "dylib", "so", "py", "pl", "rb", "php",
        // what this platform runs or installs when a file is opened
        "desktop", "appimage", "run", "bin", "deb", "rpm", "flatpak", "flatpakref", "flatpakrepo", "snap", "ksh",
        "tcsh", "fish", "ko", "pyz"};
    return extensions;
}

bool isRisky(std::string_view filename)
{
    const std::string_view extension = pathExtension(filename);
    return !extension.empty() && riskyExtensions().contains(lowercased(extension));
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
    const std::string extension = shortened(fullExtension, maximumExtensionBytes);
    // The dot counts even without an extension, so such a name ends at 199 bytes.
    std::string base = shortened(fullBase, maximumNameBytes - extension.size() - 1);
    if (base.empty()) {
        base = "attachment";
    }
    return extension.empty() ? base : base + "." + extension;
}

fs::path childPath(const fs::path& folder, std::string_view name)
{
    const bool single = !name.empty() && name != "." && name != ".."
        && name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
    fs::path child = folder / fs::path(std::string(name));
    if (!single || child.parent_path() != folder || child.filename() != fs::path(std::string(name))) {
        throw fs::filesystem_error(
            "file name outside its folder", folder, std::make_error_code(std::errc::invalid_argument));
    }
    return child;
}

void quarantine(const fs::path& file)
{
    FileSystem::restrictToOwner(file);
    // Best effort: tmpfs before Linux 6.6, FAT and many network shares have no user attributes.
    FileSystem::setExtendedAttribute(file, std::string(originAttribute), originURL);
}

bool isQuarantined(const fs::path& file)
{
    const auto value = FileSystem::extendedAttribute(file, std::string(originAttribute));
    return value && !value->empty();
}

fs::path write(const Bytes& bytes, std::string_view filename, std::int64_t attachmentId, const fs::path& folder)
{
    const fs::path directory = childPath(folder, std::to_string(attachmentId));
    FileSystem::createPrivateDirectories(directory);
    const fs::path file = childPath(directory, safeFilename(filename));
    const fs::path temporary = childPath(directory, ".corvane-" + Uuid::random() + ".part");
    FileSystem::writeNewFile(temporary, asStringView(bytes));
    std::error_code error;
    fs::rename(temporary, file, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw fs::filesystem_error("rename", temporary, file, error);
    }
    quarantine(file);
    return file;
}

}  // namespace corvane::AttachmentQuarantine
