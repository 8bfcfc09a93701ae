/*
 * Resolves the data folder from the environment; the check for a missing home comes first, so that
 * failure throws before any folder is created.
 */
#include "Storage/StorageLocation.h"

#include "Platform/Environment.h"
#include "Platform/FileSystem.h"

#include <stdexcept>

namespace corvane {

StorageLocation StorageLocation::applicationSupport()
{
    const std::optional<std::filesystem::path> dataHome = Environment::dataHome();
    if (!dataHome) {
        throw std::runtime_error("neither XDG_DATA_HOME nor HOME is set");
    }
    FileSystem::createPrivateDirectories(*dataHome);
    return StorageLocation{*dataHome / "Corvane"};
}

}  // namespace corvane
