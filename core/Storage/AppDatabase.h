#pragma once

#include "Database/DatabaseMigrator.h"
#include "Database/DatabasePool.h"
#include "Platform/Clock.h"
#include "Storage/MailboxCounters.h"
#include "Storage/StorageLocation.h"

#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

namespace corvane {

// The opened, migrated database. Created once per process and shared; immutable.
class AppDatabase {
public:
    static constexpr int keptBackups = 3;

    // Opens L.directory/corvane.sqlite: refuses a database that records a migration this
    // build lacks (DatabaseOpenError::newerSchema), backs up a database that has pending
    // migrations and at least one applied, migrates, and copies the backup back when a
    // migration fails.
    static std::shared_ptr<AppDatabase> open(
        const StorageLocation& location, const Clock& clock = SystemClock::shared());
    static std::shared_ptr<AppDatabase> open(const StorageLocation& location, const std::vector<Migration>& migrations,
        const Clock& clock = SystemClock::shared());
    // Configured and migrated like the real one, but kept in memory only.
    static std::shared_ptr<AppDatabase> inMemory();

    static DatabaseConfiguration makeConfiguration();
    static DatabaseMigrator makeMigrator(const std::vector<Migration>& migrations);
    // Writes a backup of the pool's current state into the backups folder and returns its path.
    static std::filesystem::path makeBackup(DatabasePool& pool, const StorageLocation& location, const Clock& clock);
    static void pruneBackups(const StorageLocation& location);

    explicit AppDatabase(std::unique_ptr<DatabasePool> pool);

    // One pool serves as the writer and, through its readers, as the reader.
    DatabasePool& writer() const { return *pool_; }
    DatabasePool& reader() const { return *pool_; }
    // What this process knows of the mailbox counters stored in this database; used by writes
    // on the writer only.
    MailboxCounters& mailboxCounters() const { return *mailboxCounters_; }
    // One write on the writer in which `body(db, counters)` records the mailbox counter changes it
    // makes (MailboxCounters::write).
    template <class Body>
    auto countedWrite(Body&& body) const
    {
        return mailboxCounters_->write(*pool_, std::forward<Body>(body));
    }

private:
    std::unique_ptr<DatabasePool> pool_;
    std::unique_ptr<MailboxCounters> mailboxCounters_ = std::make_unique<MailboxCounters>();
};

}  // namespace corvane
