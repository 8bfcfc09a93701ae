#pragma once

#include <filesystem>
#include <optional>

// The folder of the quarantined attachment copies that the reader and the attachment library
// preview. It is disposable: every start empties it.
namespace corvane::AttachmentCache {

// "app.corvane.Corvane/Attachments" in the user's cache folder ($XDG_CACHE_HOME, by default
// ~/.cache); nothing when there is no cache folder.
std::optional<std::filesystem::path> directory();

// Removes the folder with everything in it; a missing folder or any other failure is ignored.
void clear(const std::filesystem::path& directory) noexcept;

}  // namespace corvane::AttachmentCache
