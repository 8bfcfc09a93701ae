/*
 * Settles the data path once, at construction: a given folder is checked but not created here,
 * while a temporary one lives as long as this object.
 */
#include "SyncDataFolder.h"

#include "Storage/StorageLocation.h"

#include <stdexcept>

namespace corvane::bench {

SyncDataFolder::SyncDataFolder(const BenchArguments& arguments)
{
    if (const auto given = arguments.optional("data-dir")) {
        path_ = *given;
        if (std::filesystem::exists(StorageLocation{path_}.databaseURL())) {
            throw std::invalid_argument("--data-dir must not hold a database yet: the sync needs a fresh one");
        }
    } else {
        temporary_.emplace();
        path_ = temporary_->path();
    }
}

}  // namespace corvane::bench
