#include "Storage/StorageLocation.h"

#include "Platform/Environment.h"
#include "Platform/FileSystem.h"

#include <stdexcept>

namespace corvane {

StorageLocation StorageLocation::applicationSupport()
{
    std::filesystem::path dataHome;
    // Relative values are invalid and ignored (XDG Base Directory).
    if (const auto xdg = Environment::value("XDG_DATA_HOME"); xdg && std::filesystem::path(*xdg).is_absolute()) {
        dataHome = *xdg;
    } else if (const auto home = Environment::value("HOME"); home && !home->empty()) {
        dataHome = std::filesystem::path(*home) / ".local" / "share";
    } else {
        throw std::runtime_error("neither XDG_DATA_HOME nor HOME is set");
    }
    FileSystem::createPrivateDirectories(dataHome);
    return StorageLocation{dataHome / "Corvane"};
}

}  // namespace corvane
