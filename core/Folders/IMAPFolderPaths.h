#pragma once

#include "Folders/IMAPFolder.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Server paths of folders being created, renamed or moved, computed from the server's folder list.
// Paths here are server paths (the server's delimiter, modified UTF-7, empty levels kept), never the
// "/"-separated display paths of the store. Pure; nothing fails.
namespace corvane::IMAPFolderPaths {

// The delimiter the folder at `near` (or, failing that, the inbox or any folder) was listed with;
// "/" when no folder gives one. Never empty.
std::string delimiter(std::optional<std::string_view> near, const std::vector<IMAPFolder>& folders);

// "INBOX" and the delimiter, spelt as the server spells it, on servers that keep every personal folder
// under INBOX; empty on all others.
std::string personalPrefix(const std::vector<IMAPFolder>& folders, std::string_view delimiter);

// The new folder goes under the parent, or under the personal prefix at the top level.
std::string childPath(std::optional<std::string_view> parent, std::string_view name, std::string_view delimiter,
    const std::vector<IMAPFolder>& folders);

// Only the last level changes; everything above it stays as the server spelt it.
std::string renamed(std::string_view path, std::string_view to, std::string_view delimiter);

// The last level is already in server form and moves as it is.
std::string moved(std::string_view path, std::optional<std::string_view> to, std::string_view delimiter,
    const std::vector<IMAPFolder>& folders);

}  // namespace corvane::IMAPFolderPaths
