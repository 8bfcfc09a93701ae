#pragma once

#include "CoreModel/Bytes.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>

// Everything that turns untrusted attachment names and bytes into files. Stateless; any thread.
namespace corvane::AttachmentQuarantine {

// The freedesktop attribute that marks a file as downloaded, and the value every attachment
// file the program writes carries in it.
inline constexpr std::string_view originAttribute = "user.xdg.origin.url";
inline constexpr std::string_view originURL = "corvane:email-attachment";

// Lower-case extensions (no dot) of files that run code or open other resources when opened:
// those of the desktop platforms mail comes from and those this one executes (desktop entries,
// AppImages, installers, packages, shell scripts).
const std::unordered_set<std::string>& riskyExtensions();

// Whether the name's extension, lower-cased, is risky.
bool isRisky(std::string_view filename);

// `folder`/`name`, or std::filesystem::filesystem_error (invalid argument) when the name is not
// one component that stays inside the folder ("", ".", "..", a separator or NUL).
std::filesystem::path childPath(const std::filesystem::path& folder, std::string_view name);

// Makes the file private and never executable (mode 0600) and marks it with originAttribute.
// The mark is best effort: a file system without user attributes does not make this fail.
// Throws std::filesystem::filesystem_error for a missing file, one that is no regular file or
// one whose mode cannot be set (a read-only volume).
void quarantine(const std::filesystem::path& file);

// Whether the file carries the mark; false when it cannot be read.
bool isQuarantined(const std::filesystem::path& file);

// Writes the bytes to a new temporary file beside `target`, quarantines it and renames it over
// `target` (replacing a file of that name in one step); nothing is left behind on failure. Throws
// std::filesystem::filesystem_error.
void replaceFile(const Bytes& bytes, const std::filesystem::path& target);

// Writes the bytes to folder/<attachmentId>/<safe name>, replacing an earlier copy atomically,
// and quarantines the file; returns its path. Throws std::filesystem::filesystem_error.
std::filesystem::path write(
    const Bytes& bytes, std::string_view filename, std::int64_t attachmentId, const std::filesystem::path& folder);

}  // namespace corvane::AttachmentQuarantine
