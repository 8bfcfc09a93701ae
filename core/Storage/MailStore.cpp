/*
 * Ties the database, the blob files and a clock together, taking both storage paths from one
 * location by default.
 */
#include "Storage/MailStore.h"

#include "Storage/StorageLocation.h"

#include <utility>

namespace corvane {

// Without a clock the shared SystemClock is used, with an empty deleter because the store does not
// own it.
MailStore::MailStore(std::shared_ptr<AppDatabase> database, BlobStore blobs, std::shared_ptr<const Clock> clock)
    : database_(std::move(database))
    , blobs_(std::move(blobs))
    , clock_(clock ? std::move(clock) : std::shared_ptr<const Clock>(&SystemClock::shared(), [](const Clock*) {}))
{
}

MailStore MailStore::openDefault()
{
    const StorageLocation location = StorageLocation::applicationSupport();
    auto database = AppDatabase::open(location);
    return MailStore(std::move(database), BlobStore(location.blobsDirectory()));
}

}  // namespace corvane
