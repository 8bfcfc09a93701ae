#pragma once

#include "Platform/Clock.h"
#include "Storage/AppDatabase.h"
#include "Storage/BlobStore.h"

#include <memory>

namespace corvane {

// The handle through which mail data is read and written: the database, the blob folder and the
// clock that stamps the store's own writes. Copies share all three; the store keeps no cache and
// no lock, so any thread may use it at once. Each feature's operations live on a type of its own
// that takes the handle (AccountStore, MessageStore, QueueStore, Ingestion, DraftStore …), so a
// caller includes only the features it uses.
//
// Transaction convention, binding every feature type:
// - an instance operation opens its own transaction: database()->reader().read(...) when it only
//   reads, database()->writer().write(...) when it changes anything (committed on return, rolled
//   back entirely when it throws);
// - a static operation takes the caller's open Connection as its first argument and runs inside
//   the caller's transaction, never opening, committing or rolling back one itself.
// Database and blob store errors reach the caller unchanged.
class MailStore {
public:
    // The clock stamps what the store records about its own writes (index and sync times,
    // allowances); without one the system clock serves.
    MailStore(std::shared_ptr<AppDatabase> database, BlobStore blobs, std::shared_ptr<const Clock> clock = nullptr);

    // The database in the user's data folder (migrated, backed up around migrating) with the
    // blob store in its "blobs" folder.
    static MailStore openDefault();

    const std::shared_ptr<AppDatabase>& database() const noexcept { return database_; }
    const BlobStore& blobs() const noexcept { return blobs_; }
    const Clock& clock() const noexcept { return *clock_; }

private:
    std::shared_ptr<AppDatabase> database_;
    BlobStore blobs_;
    std::shared_ptr<const Clock> clock_;
};

}  // namespace corvane
