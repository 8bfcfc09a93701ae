#pragma once

#include <filesystem>
#include <vector>

// The desktop's file manager, through the freedesktop FileManager1 D-Bus interface.
namespace corvane::FileManager {

// Asks the file manager to show the item selected in its parent folder (not to open it); false
// when no file manager answered.
bool showItem(const std::filesystem::path& item);

// Shows the files selected in their folder. Without a FileManager1 service on the session bus the
// first file's folder is opened with the desktop's handler for folders instead; the files
// themselves are never handed to another program. False when neither worked.
bool showItems(const std::vector<std::filesystem::path>& items);

}  // namespace corvane::FileManager
