#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace corvane {

// The system's catalogue of file types, read from the freedesktop shared-mime-info database.
// A type is named by its canonical MIME type, lower-cased (MIME types are case-insensitive).
// Only types that stand for file data are answered: inode/* and x-content/* never are.
// Immutable once built, so one instance may be shared by all threads.
class TypeCatalog {
public:
    enum class Category {
        pdf,
        image,
        audio,
        movie,
        video,
        archive,
        diskImage,
        calendarEvent,
        spreadsheet,
        presentation,
        text,
        richText,
    };

    // Reads the generated text files of a shared-mime-info directory (globs2, aliases,
    // subclasses, generic-icons, types). Missing or unreadable files leave the catalogue
    // knowing less, down to nothing; it never fails.
    explicit TypeCatalog(const std::filesystem::path& mimeDirectory);

    // The catalogue of /usr/share/mime, read on first use.
    static const TypeCatalog& system();

    // The type files with this extension (no leading dot) have, or nothing.
    std::optional<std::string> typeForExtension(std::string_view extension) const;

    // The canonical type for a MIME type or one of its aliases, or nothing when unknown.
    std::optional<std::string> typeForMimeType(std::string_view mimeType) const;

    bool isKnown(std::string_view mimeType) const;

    // The extension (no leading dot) files of this type (canonical or alias) usually carry: its
    // first plain "*.ext" glob of the highest weight. Nothing for unknown types.
    std::optional<std::string> preferredExtension(std::string_view mimeType) const;

    // Whether the type (canonical or alias) belongs to the category; false for unknown types.
    bool conforms(std::string_view type, Category category) const;

private:
    struct GlobMatch {
        int weight = 0;
        std::string type;
    };

    void readGlobs(const std::filesystem::path& file);
    void readAliases(const std::filesystem::path& file);
    void readSubclasses(const std::filesystem::path& file);
    void readGenericIcons(const std::filesystem::path& file);
    void readTypes(const std::filesystem::path& file);

    std::string canonical(std::string_view mimeType) const;
    // The type followed by all of its ancestors, each once.
    std::vector<std::string> lineage(const std::string& type) const;

    // Extension globs ("*.ext"); the case-sensitive ones keyed as written, the others lower-cased.
    std::unordered_map<std::string, GlobMatch> caseSensitiveGlobs_;
    std::unordered_map<std::string, GlobMatch> globs_;
    std::unordered_map<std::string, std::string> aliases_;
    // Type to the weight and extension of its preferred glob.
    std::unordered_map<std::string, std::pair<int, std::string>> preferredExtensions_;
    std::unordered_map<std::string, std::vector<std::string>> parents_;
    std::unordered_map<std::string, std::string> genericIcons_;
    std::unordered_set<std::string> knownTypes_;
};

}  // namespace corvane
