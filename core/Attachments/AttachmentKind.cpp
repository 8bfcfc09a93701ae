/*
 * Sorts an attachment into one coarse kind from its file name and MIME type, and converts kinds to
 * and from their stored text. `of` normalises both inputs, then asks kindForExtension and, only
 * when that has no answer, kindForMimeType. Both try fixed rules first and pass what is left to
 * the type catalogue, whose type kindForType maps to a kind. The lookups compare exact lower-case
 * text, so the trimming and lower-casing in `of` must come first. An empty optional from a lookup
 * means undecided, and `of` turns it into `other` once both sources have failed.
 */
#include "Attachments/AttachmentKind.h"

#include "Platform/FileNames.h"
#include "Platform/Unicode.h"

#include <algorithm>
#include <string>
#include <utility>

namespace corvane {

namespace {

// The array length is deduced, so extension tables of different sizes share this one exact,
// case-sensitive search.
template <size_t Count>
bool contains(const std::array<std::string_view, Count>& extensions, std::string_view extension)
{
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

// MIME types are ASCII tokens, so ASCII white space is all a header leaves around them.
std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view whitespace = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(whitespace);
    // Text of nothing but white space stops here, because substr would throw when given npos as
    // its start.
    if (first == std::string_view::npos) {
        return {};
    }
    // A character other than white space exists by now, so the second search cannot fail. For "
    // a/b " first is 1 and last is 3, which gives a length of 3.
    return text.substr(first, text.find_last_not_of(whitespace) - first + 1);
}

// The first non-empty piece between semicolons, or the empty text.
std::string_view bareMimeType(std::string_view mimeType)
{
    // Empty pieces are skipped: ";text/html; charset=x" yields an empty piece first, loses its
    // leading semicolon, and then returns "text/html". The result borrows from the argument.
    while (!mimeType.empty()) {
        const size_t semicolon = mimeType.find(';');
        const std::string_view piece = mimeType.substr(0, semicolon);
        if (!piece.empty()) {
            return piece;
        }
        if (semicolon == std::string_view::npos) {
            break;
        }
        // At least the semicolon goes in each round, so the loop ends; a trailing semicolon leaves
        // an empty view.
        mimeType.remove_prefix(semicolon + 1);
    }
    return {};
}

}  // namespace

std::string_view toString(AttachmentKind kind)
{
    switch (kind) {
    case AttachmentKind::pdf:
        return "pdf";
    case AttachmentKind::image:
        return "image";
    case AttachmentKind::document:
        return "document";
    case AttachmentKind::spreadsheet:
        return "spreadsheet";
    case AttachmentKind::presentation:
        return "presentation";
    case AttachmentKind::archive:
        return "archive";
    case AttachmentKind::audio:
        return "audio";
    case AttachmentKind::video:
        return "video";
    case AttachmentKind::calendar:
        return "calendar";
    case AttachmentKind::other:
        return "other";
    }
    // Reached only by a value that is none of the enumerators. The switch has no default, so a
    // compiler can warn when a new kind lacks its case.
    return "other";
}

namespace AttachmentKinds {

std::optional<AttachmentKind> fromString(std::string_view rawValue)
{
    // Searching through toString keeps the spellings in one place. A new kind must also be added
    // to allCases, or its stored text will not be read back.
    for (const AttachmentKind kind : allCases) {
        if (toString(kind) == rawValue) {
            return kind;
        }
    }
    return std::nullopt;
}

AttachmentKind of(std::string_view filename, std::string_view mimeType, const TypeCatalog& catalog)
{
    const std::string extension = Unicode::lowercasedRepairing(pathExtension(filename));
    if (!extension.empty()) {
        if (const auto kind = kindForExtension(extension, catalog)) {
            return *kind;
        }
    }
    // An unrecognised extension does not settle the matter, so a file with one still gets its kind
    // from a type such as text/calendar. The lower-cased text is a temporary that lives until this
    // whole expression is done, long enough for the view passed on.
    return kindForMimeType(Unicode::lowercasedRepairing(trimmed(bareMimeType(mimeType))), catalog)
        .value_or(AttachmentKind::other);
}

// No extension stands in two of the fixed lists, so their order here does not matter. They do have
// to precede the catalogue, which keeps their answers the same whatever the catalogue says.
std::optional<AttachmentKind> kindForExtension(std::string_view extension, const TypeCatalog& catalog)
{
    if (extension == "pdf") {
        return AttachmentKind::pdf;
    }
    if (contains(documentExtensions, extension)) {
        return AttachmentKind::document;
    }
    if (contains(spreadsheetExtensions, extension)) {
        return AttachmentKind::spreadsheet;
    }
    if (contains(presentationExtensions, extension)) {
        return AttachmentKind::presentation;
    }
    if (contains(archiveExtensions, extension)) {
        return AttachmentKind::archive;
    }
    if (contains(calendarExtensions, extension)) {
        return AttachmentKind::calendar;
    }
    const auto type = catalog.typeForExtension(extension);
    if (!type) {
        return std::nullopt;
    }
    return kindForType(*type, catalog);
}

std::optional<AttachmentKind> kindForMimeType(std::string_view mimeType, const TypeCatalog& catalog)
{
    const auto has = [&](std::string_view part) { return mimeType.find(part) != std::string_view::npos; };
    // These types say nothing about the content, so they are left undecided without asking the
    // catalogue.
    if (mimeType.empty() || mimeType == "application/octet-stream") {
        return std::nullopt;
    }
    if (mimeType == "text/calendar") {
        return AttachmentKind::calendar;
    }
    // The substring tests cover whole families:
    // "application/vnd.openxmlformats-officedocument.wordprocessingml.document" matches by its
    // middle part, and so does the matching template type.
    if (has("wordprocessingml") || mimeType == "application/msword" || has("opendocument.text")) {
        return AttachmentKind::document;
    }
    if (has("spreadsheetml") || mimeType == "application/vnd.ms-excel" || has("opendocument.spreadsheet")) {
        return AttachmentKind::spreadsheet;
    }
    if (has("presentationml") || mimeType == "application/vnd.ms-powerpoint" || has("opendocument.presentation")) {
        return AttachmentKind::presentation;
    }
    const auto type = catalog.typeForMimeType(mimeType);
    if (!type) {
        return std::nullopt;
    }
    return kindForType(*type, catalog);
}

std::optional<AttachmentKind> kindForType(std::string_view type, const TypeCatalog& catalog)
{
    using Category = TypeCatalog::Category;
    // The first category the type conforms to wins, so order matters where a type conforms to
    // several: one that is both spreadsheet and text becomes a spreadsheet, because the text
    // categories come last. Disk images count as archives, in line with "dmg" and "iso" in
    // archiveExtensions.
    static constexpr std::array<std::pair<Category, AttachmentKind>, 12> order{{
        {Category::pdf, AttachmentKind::pdf},
        {Category::image, AttachmentKind::image},
        {Category::audio, AttachmentKind::audio},
        {Category::movie, AttachmentKind::video},
        {Category::video, AttachmentKind::video},
        {Category::archive, AttachmentKind::archive},
        {Category::diskImage, AttachmentKind::archive},
        {Category::calendarEvent, AttachmentKind::calendar},
        {Category::spreadsheet, AttachmentKind::spreadsheet},
        {Category::presentation, AttachmentKind::presentation},
        {Category::text, AttachmentKind::document},
        {Category::richText, AttachmentKind::document},
    }};
    for (const auto& [category, kind] : order) {
        if (catalog.conforms(type, category)) {
            return kind;
        }
    }
    return std::nullopt;
}

}  // namespace AttachmentKinds

}  // namespace corvane
