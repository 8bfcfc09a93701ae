#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "Platform/TypeCatalog.h"

namespace corvane {

// The coarse category of an attachment. Its string form is what the attachment table's kind
// column stores; "other" is the column's default.
enum class AttachmentKind {
    pdf,
    image,
    document,
    spreadsheet,
    presentation,
    archive,
    audio,
    video,
    calendar,
    other,
};

// The stored raw value; the view points into static storage.
std::string_view toString(AttachmentKind kind);

namespace AttachmentKinds {

// Case-sensitive: "Image" is no kind.
std::optional<AttachmentKind> fromString(std::string_view rawValue);

// In declared order, which the attachment library's kind menu follows.
inline constexpr std::array<AttachmentKind, 10> allCases{
    AttachmentKind::pdf,
    AttachmentKind::image,
    AttachmentKind::document,
    AttachmentKind::spreadsheet,
    AttachmentKind::presentation,
    AttachmentKind::archive,
    AttachmentKind::audio,
    AttachmentKind::video,
    AttachmentKind::calendar,
    AttachmentKind::other,
};

// Lower-case extensions without the dot, decided here rather than by the type catalogue.
inline constexpr std::array<std::string_view, 13> documentExtensions{
    "doc",
    "docx",
    "docm",
    "dot",
    "dotx",
    "odt",
    "rtf",
    "rtfd",
    "txt",
    "md",
    "pages",
    "tex",
    "wpd",
};
inline constexpr std::array<std::string_view, 8> spreadsheetExtensions{
    "xls",
    "xlsx",
    "xlsm",
    "xlsb",
    "ods",
    "numbers",
    "csv",
    "tsv",
};
inline constexpr std::array<std::string_view, 7> presentationExtensions{
    "ppt",
    "pptx",
    "pptm",
    "pps",
    "ppsx",
    "odp",
    "key",
};
inline constexpr std::array<std::string_view, 12> archiveExtensions{
    "zip",
    "rar",
    "7z",
    "tar",
    "gz",
    "tgz",
    "bz2",
    "xz",
    "dmg",
    "iso",
    "sit",
    "sitx",
};
inline constexpr std::array<std::string_view, 3> calendarExtensions{
    "ics",
    "vcs",
    "ical",
};

// The kind of an attachment from its file name and MIME type; a recognised extension wins
// over the MIME type, and anything unrecognised is `other`. The catalogue parameter lets tests
// replace the system's type catalogue.
AttachmentKind of(
    std::string_view filename, std::string_view mimeType, const TypeCatalog& catalog = TypeCatalog::system());

// A lower-case extension (no dot) to its kind, or nothing.
std::optional<AttachmentKind> kindForExtension(
    std::string_view extension, const TypeCatalog& catalog = TypeCatalog::system());

// A lower-case bare media type (no parameters) to its kind, or nothing.
std::optional<AttachmentKind> kindForMimeType(
    std::string_view mimeType, const TypeCatalog& catalog = TypeCatalog::system());

// A catalogue type to its kind, or nothing.
std::optional<AttachmentKind> kindForType(std::string_view type, const TypeCatalog& catalog = TypeCatalog::system());

}  // namespace AttachmentKinds

}  // namespace corvane
