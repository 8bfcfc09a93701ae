#include "Storage/MailStore.h"

#include "Storage/Records.h"
#include "Storage/StorageLocation.h"

#include <utility>

namespace corvane {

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

Account MailStore::save(Account account) const
{
    database_->writer().write([&](Connection& db) { corvane::save(db, account); });
    return account;
}

Mailbox MailStore::save(Mailbox mailbox) const
{
    database_->writer().write([&](Connection& db) { corvane::save(db, mailbox); });
    return mailbox;
}

void MailStore::deleteAccount(std::int64_t id) const
{
    // Everything that hangs on the account goes with it through the schema's cascades.
    database_->writer().write([&](Connection& db) { db.execute("DELETE FROM account WHERE id = ?", id); });
}

}  // namespace corvane
