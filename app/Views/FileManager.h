#pragma once

#include <filesystem>

// The desktop's file manager, through the freedesktop FileManager1 D-Bus interface.
namespace corvane::FileManager {

// Asks the file manager to show the item selected in its parent folder (not to open it); false
// when no file manager answered.
bool showItem(const std::filesystem::path& item);

}  // namespace corvane::FileManager
