#include "Platform/TypeCatalog.h"

#include "Platform/Ascii.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <utility>

namespace corvane {

namespace {

std::string_view mediaType(std::string_view type)
{
    return type.substr(0, type.find('/'));
}

bool isData(std::string_view type)
{
    const std::string_view media = mediaType(type);
    return media != "inode" && media != "x-content";
}

// Calls `handle` with each non-comment line of a file split at `separator`; a missing file
// yields no lines.
template <class Handler>
void forEachRecord(const std::filesystem::path& file, char separator, Handler handle)
{
    std::ifstream stream(file);
    std::string line;
    while (std::getline(stream, line)) {
        if (line.empty() || line.front() == '#') {
            continue;
        }
        std::vector<std::string_view> fields;
        std::string_view rest(line);
        for (size_t end = rest.find(separator); end != std::string_view::npos; end = rest.find(separator)) {
            fields.push_back(rest.substr(0, end));
            rest.remove_prefix(end + 1);
        }
        fields.push_back(rest);
        handle(fields);
    }
}

// Names that mailers give Windows programs and that older shared-mime-info releases (Debian 12's)
// do not list, so such a part would get no extension and pass as a harmless file. Newer
// releases know them; a database that does wins.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> fallbackAliases{{
    {"application/x-msdownload", "application/x-ms-dos-executable"},
    {"application/x-msdos-program", "application/x-ms-dos-executable"},
}};

}  // namespace

TypeCatalog::TypeCatalog(const std::filesystem::path& mimeDirectory)
    : mimeDirectory_(mimeDirectory)
{
    readTypes(mimeDirectory / "types");
    readAliases(mimeDirectory / "aliases");
    readGlobs(mimeDirectory / "globs2");
    readSubclasses(mimeDirectory / "subclasses");
    readGenericIcons(mimeDirectory / "generic-icons");
    for (const auto& [name, target] : fallbackAliases) {
        const std::string type(name);
        if (!knownTypes_.contains(type) && !aliases_.contains(type) && knownTypes_.contains(std::string(target))) {
            aliases_.emplace(type, std::string(target));
        }
    }
}

const TypeCatalog& TypeCatalog::system()
{
    static const TypeCatalog catalog("/usr/share/mime");
    return catalog;
}

void TypeCatalog::readTypes(const std::filesystem::path& file)
{
    forEachRecord(file, ' ', [&](const std::vector<std::string_view>& fields) {
        if (fields[0].find('/') != std::string_view::npos) {
            knownTypes_.insert(Ascii::lowercased(fields[0]));
        }
    });
}

void TypeCatalog::readAliases(const std::filesystem::path& file)
{
    forEachRecord(file, ' ', [&](const std::vector<std::string_view>& fields) {
        if (fields.size() == 2) {
            aliases_.emplace(Ascii::lowercased(fields[0]), Ascii::lowercased(fields[1]));
        }
    });
}

// Lines are "weight:type:pattern[:flags[:…]]". Only plain "*.ext" patterns say what an
// extension means; patterns with wildcards or inner dots never match a bare extension.
void TypeCatalog::readGlobs(const std::filesystem::path& file)
{
    forEachRecord(file, ':', [&](const std::vector<std::string_view>& fields) {
        if (fields.size() < 3) {
            return;
        }
        int weight = 0;
        const auto [end, error] = std::from_chars(fields[0].data(), fields[0].data() + fields[0].size(), weight);
        if (error != std::errc() || end != fields[0].data() + fields[0].size()) {
            return;
        }
        const std::string_view pattern = fields[2];
        if (pattern.size() < 3 || !pattern.starts_with("*.")) {
            return;
        }
        const std::string_view extension = pattern.substr(2);
        if (extension.find_first_of("*?[]\\.") != std::string_view::npos) {
            return;
        }
        const bool caseSensitive = fields.size() > 3 && fields[3].find("cs") != std::string_view::npos;
        const std::string type = canonical(fields[1]);
        knownTypes_.insert(type);
        auto& table = caseSensitive ? caseSensitiveGlobs_ : globs_;
        // The higher weight wins; among equals, the earlier line.
        const std::string key = caseSensitive ? std::string(extension) : Ascii::lowercased(extension);
        const auto existing = table.find(key);
        if (existing == table.end() || existing->second.weight < weight) {
            table.insert_or_assign(key, GlobMatch{weight, type});
        }
        const auto byType = extensionsByType_.find(type);
        if (byType == extensionsByType_.end() || byType->second.weight < weight) {
            extensionsByType_.insert_or_assign(type, WeightedExtension{weight, std::string(extension)});
        }
    });
}

void TypeCatalog::readSubclasses(const std::filesystem::path& file)
{
    forEachRecord(file, ' ', [&](const std::vector<std::string_view>& fields) {
        if (fields.size() == 2) {
            const std::string child = canonical(fields[0]);
            const std::string parent = canonical(fields[1]);
            knownTypes_.insert(child);
            knownTypes_.insert(parent);
            parents_[child].push_back(parent);
        }
    });
}

void TypeCatalog::readGenericIcons(const std::filesystem::path& file)
{
    forEachRecord(file, ':', [&](const std::vector<std::string_view>& fields) {
        if (fields.size() == 2) {
            const std::string type = canonical(fields[0]);
            knownTypes_.insert(type);
            genericIcons_.emplace(type, std::string(fields[1]));
        }
    });
}

std::string TypeCatalog::canonical(std::string_view mimeType) const
{
    std::string type = Ascii::lowercased(mimeType);
    if (const auto alias = aliases_.find(type); alias != aliases_.end()) {
        return alias->second;
    }
    return type;
}

std::optional<std::string> TypeCatalog::typeForExtension(std::string_view extension) const
{
    // As xdgmime does: a case-sensitive glob that matches wins over every case-insensitive one.
    auto match = caseSensitiveGlobs_.find(std::string(extension));
    if (match == caseSensitiveGlobs_.end()) {
        match = globs_.find(Ascii::lowercased(extension));
        if (match == globs_.end()) {
            return std::nullopt;
        }
    }
    if (!isData(match->second.type)) {
        return std::nullopt;
    }
    return match->second.type;
}

std::optional<std::string> TypeCatalog::typeForMimeType(std::string_view mimeType) const
{
    std::string type = canonical(mimeType);
    if (!knownTypes_.contains(type) || !isData(type)) {
        return std::nullopt;
    }
    return type;
}

bool TypeCatalog::isKnown(std::string_view mimeType) const
{
    return knownTypes_.contains(canonical(mimeType));
}

// globs2 is ordered by weight and then by hash, so it cannot say which of a type's equally
// weighted extensions comes first; the type's own file (image/jpeg.xml) lists them in order.
std::optional<std::string> TypeCatalog::preferredExtension(std::string_view mimeType) const
{
    const std::string type = canonical(mimeType);
    // Only names the database itself holds become a path, so no caller's text reaches one.
    if (!knownTypes_.contains(type) || !isData(type) || type.find("..") != std::string::npos) {
        return std::nullopt;
    }
    std::ifstream definition(mimeDirectory_ / (type + ".xml"));
    std::string line;
    static constexpr std::string_view marker = "<glob pattern=\"*.";
    while (std::getline(definition, line)) {
        const size_t start = line.find(marker);
        if (start == std::string::npos) {
            continue;
        }
        const size_t begin = start + marker.size();
        const size_t end = line.find('"', begin);
        if (end == std::string::npos || end == begin) {
            continue;
        }
        const std::string_view extension = std::string_view(line).substr(begin, end - begin);
        if (extension.find_first_of("*?[]\\&") == std::string_view::npos) {
            return std::string(extension);
        }
    }
    if (const auto found = extensionsByType_.find(type); found != extensionsByType_.end()) {
        return found->second.extension;
    }
    return std::nullopt;
}

std::vector<std::string> TypeCatalog::lineage(const std::string& type) const
{
    std::vector<std::string> types{type};
    // Breadth first; the list doubles as the visited set, and the database may hold cycles.
    for (size_t i = 0; i < types.size(); ++i) {
        std::vector<std::string> next;
        if (const auto found = parents_.find(types[i]); found != parents_.end()) {
            next = found->second;
        }
        // Every text type is a kind of plain text, whether or not the database says so.
        if (mediaType(types[i]) == "text" && types[i] != "text/plain") {
            next.emplace_back("text/plain");
        }
        for (std::string& parent : next) {
            if (std::find(types.begin(), types.end(), parent) == types.end()) {
                types.push_back(std::move(parent));
            }
        }
    }
    return types;
}

// A type belongs to a category when it or one of its ancestors does. The generic icon counts
// too, taken from the type itself or else from its nearest ancestor that has one: a zip-based
// format without an icon of its own (apk, 3mf) is an archive, one with its own (an OpenDocument
// template, epub) is not. Image, audio and video follow the top-level media type; image, audio
// and movie also take their family's icon (drawings, playlists, Matroska). Archives,
// spreadsheets, presentations and formatted documents follow their icon (package-x-generic,
// x-office-*). PDF, calendar events, disk images and rich text are their own types and the
// types derived from them.
bool TypeCatalog::conforms(std::string_view type, Category category) const
{
    static constexpr std::array<std::string_view, 8> diskImageRoots{
        "application/x-raw-disk-image",
        "application/x-apple-diskimage",
        "application/x-qemu-disk",
        "application/x-qed-disk",
        "application/x-vdi-disk",
        "application/x-vhd-disk",
        "application/x-vhdx-disk",
        "application/x-vmdk-disk",
    };

    const std::string start = canonical(type);
    if (!knownTypes_.contains(start)) {
        return false;
    }
    const std::vector<std::string> members = lineage(start);
    std::string_view icon;
    for (const std::string& member : members) {
        if (const auto found = genericIcons_.find(member); found != genericIcons_.end()) {
            icon = found->second;
            break;
        }
    }
    const auto anyMember = [&](auto test) { return std::any_of(members.begin(), members.end(), test); };
    const auto hasMediaType = [&](std::string_view media) {
        return anyMember([&](const std::string& member) { return mediaType(member) == media; });
    };
    const auto isOrDerivesFrom
        = [&](std::string_view root) { return anyMember([&](const std::string& member) { return member == root; }); };

    switch (category) {
    case Category::pdf:
        return isOrDerivesFrom("application/pdf");
    case Category::image:
        return hasMediaType("image") || icon == "image-x-generic";
    case Category::audio:
        return hasMediaType("audio") || icon == "audio-x-generic";
    case Category::movie:
        return hasMediaType("video") || icon == "video-x-generic";
    case Category::video:
        return hasMediaType("video");
    case Category::archive:
        return icon == "package-x-generic";
    case Category::diskImage:
        return std::any_of(diskImageRoots.begin(), diskImageRoots.end(), isOrDerivesFrom);
    case Category::calendarEvent:
        return isOrDerivesFrom("text/calendar");
    case Category::spreadsheet:
        return icon == "x-office-spreadsheet";
    case Category::presentation:
        return icon == "x-office-presentation";
    case Category::text:
        return hasMediaType("text");
    case Category::richText:
        return isOrDerivesFrom("application/rtf") || icon == "x-office-document";
    }
    return false;
}

}  // namespace corvane
