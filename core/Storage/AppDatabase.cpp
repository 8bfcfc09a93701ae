/*
 * Opens the SQLite database, brings its schema up to date and keeps a few backups taken before
 * migrations. open() compares the migrations recorded in the file with the list it is given: an
 * unknown one is refused, a complete set returns at once, and otherwise the pending ones run. The
 * backup has to be finished before the first migration starts, because it is what restore() copies
 * back when one fails. Connections are prepared by makeConfiguration(), in memory as well as on
 * disk, so both kinds offer the same SQL functions.
 */
#include "Storage/AppDatabase.h"

#include "Database/DatabaseOpenError.h"
#include "Platform/FileSystem.h"
#include "Platform/Unicode.h"
#include "Storage/Schema.h"
#include "Storage/SearchBm25.h"
#include "Storage/SearchTermExpansion.h"
#include "Storage/SenderAddress.h"

#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <string_view>

namespace corvane {

namespace fs = std::filesystem;

namespace {

// cv_lower(value): full Unicode lower case of a text, or of a blob that holds valid UTF-8;
// NULL for anything else.
void caseFoldedLower(sqlite3_context* context, int, sqlite3_value** arguments)
{
    sqlite3_value* value = arguments[0];
    const int type = sqlite3_value_type(value);
    if (type != SQLITE_TEXT && type != SQLITE_BLOB) {
        sqlite3_result_null(context);
        return;
    }
    const void* bytes
        = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(value)) : sqlite3_value_blob(value);
    // Asked for only after the pointer above: sqlite3_value_text may convert the value to UTF-8,
    // which changes its length in bytes.
    const auto length = static_cast<size_t>(sqlite3_value_bytes(value));
    // SQLite gives a null pointer for an empty blob, so the length is forced to 0 along with it
    // and the view stays valid.
    const auto lower = Unicode::lowercased(std::string_view(static_cast<const char*>(bytes), bytes ? length : 0));
    if (!lower) {
        sqlite3_result_null(context);
        return;
    }
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, which is needed because `lower` is
    // gone when this function returns.
    sqlite3_result_text64(context, lower->data(), lower->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// cv_sender_address(value): SenderAddress::normalized of a text; NULL for anything else.
void senderAddress(sqlite3_context* context, int, sqlite3_value** arguments)
{
    sqlite3_value* value = arguments[0];
    if (sqlite3_value_type(value) != SQLITE_TEXT) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    const auto length = static_cast<size_t>(sqlite3_value_bytes(value));
    const std::string address = SenderAddress::normalized(std::string_view(text ? text : "", text ? length : 0));
    sqlite3_result_text64(context, address.data(), address.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// "2025-03-01T09-15-30Z": ISO 8601 in UTC with whole seconds, ":" replaced for file names.
std::string backupStamp(Clock::TimePoint time)
{
    // Floored first, so the fraction of a second is dropped the same way whatever rounding
    // to_time_t uses.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H-%M-%SZ", &utc);
    return text;
}

// Two backups within one second share a stamp, so the second gets a number:
// corvane-2025-03-01T09-15-30Z.sqlite, then corvane-2025-03-01T09-15-30Z-2.sqlite.
fs::path freeBackupName(const fs::path& directory, const std::string& stamp)
{
    fs::path candidate = directory / ("corvane-" + stamp + ".sqlite");
    for (int n = 2; fs::exists(candidate); ++n) {
        candidate = directory / ("corvane-" + stamp + "-" + std::to_string(n) + ".sqlite");
    }
    return candidate;
}

// Deletes a database file together with the side files SQLite keeps next to it, since a stale log
// or journal could be taken for part of a new file of the same name. Errors are ignored, which
// also lets the PartialCopy destructor call this without throwing.
void removeWithCompanions(const fs::path& file)
{
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        fs::remove(fs::path(file.string() + suffix), ignored);
    }
}

// Copies the backup's content into the open database instead of swapping files, so the pool keeps
// its file. It runs outside a transaction because the copy replaces the whole database.
void restore(DatabasePool& pool, const fs::path& backup)
{
    Connection source = Connection::open(backup);
    pool.writeWithoutTransaction([&](Connection& writer) { source.backup(writer); });
}

}  // namespace

AppDatabase::AppDatabase(std::unique_ptr<DatabasePool> pool)
    : pool_(std::move(pool))
{
}

DatabaseConfiguration AppDatabase::makeConfiguration()
{
    DatabaseConfiguration configuration;
    // SQLite leaves foreign keys unenforced unless told otherwise, and the cascades that clear up
    // after a deleted account depend on them.
    configuration.foreignKeys = true;
    configuration.prepareConnection = [](Connection& connection) {
        // A negative cache_size counts KiB rather than pages, so this is about 16 MB for each
        // connection.
        connection.execute("PRAGMA cache_size = -16000");
        // SQL functions belong to one connection, so each has to register them. The callbacks read
        // arguments[0] without checking the count and rely on being registered for one argument.
        connection.createFunction("cv_lower", 1, true, caseFoldedLower);
        connection.createFunction("cv_sender_address", 1, true, senderAddress);
        SearchIndex::Bm25::registerFunctions(connection);
        SearchIndex::createTermTable(connection);
    };
    return configuration;
}

DatabaseMigrator AppDatabase::makeMigrator(const std::vector<Migration>& migrations)
{
    DatabaseMigrator migrator;
    for (const Migration& migration : migrations) {
        migrator.registerMigration(migration);
    }
    return migrator;
}

std::shared_ptr<AppDatabase> AppDatabase::open(const StorageLocation& location, const Clock& clock)
{
    return open(location, Schema::migrations(), clock);
}

std::shared_ptr<AppDatabase> AppDatabase::open(
    const StorageLocation& location, const std::vector<Migration>& migrations, const Clock& clock)
{
    FileSystem::createPrivateDirectories(location.directory);
    const fs::path file = location.databaseURL();
    // The file is created before SQLite opens it, since SQLite would otherwise create it itself
    // with its default permissions.
    if (!fs::exists(file)) {
        FileSystem::createPrivateFile(file);
    }
    auto pool = DatabasePool::open(file, makeConfiguration());

    const auto applied = pool->read([](Connection& db) { return DatabaseMigrator::appliedIdentifiers(db); });
    // With migrations A and B known here, a file that records A, B and C fails this test because
    // of C.
    const bool allKnown = std::all_of(applied.begin(), applied.end(), [&](const std::string& identifier) {
        return std::any_of(migrations.begin(), migrations.end(),
            [&](const Migration& migration) { return migration.identifier == identifier; });
    });
    if (!allKnown) {
        throw DatabaseOpenError::newerSchema();
    }
    // Every applied migration is known at this point, so equal counts mean none is pending; this
    // relies on identifiers being unique.
    if (applied.size() == migrations.size()) {
        return std::make_shared<AppDatabase>(std::move(pool));
    }

    // Stays empty for a new database, which holds nothing to save; a failed migration then has
    // nothing to copy back.
    std::optional<fs::path> backup;
    if (!applied.empty()) {
        backup = makeBackup(*pool, location, clock);
    }
    try {
        makeMigrator(migrations).migrate(*pool);
    } catch (const std::exception& error) {
        if (!backup) {
            throw DatabaseOpenError::migrationFailed(error.what());
        }
        restore(*pool, *backup);
        throw DatabaseOpenError::migrationFailedRestored(error.what(), *backup);
    }
    return std::make_shared<AppDatabase>(std::move(pool));
}

std::shared_ptr<AppDatabase> AppDatabase::inMemory()
{
    auto pool = DatabasePool::inMemory(makeConfiguration());
    // No backup is made here: the database starts out empty and has no file.
    makeMigrator(Schema::migrations()).migrate(*pool);
    return std::make_shared<AppDatabase>(std::move(pool));
}

fs::path AppDatabase::makeBackup(DatabasePool& pool, const StorageLocation& location, const Clock& clock)
{
    const fs::path directory = location.backupsDirectory();
    FileSystem::createPrivateDirectories(directory);
    const fs::path target = freeBackupName(directory, backupStamp(clock.now()));

    // Written under a name that pruning never counts, and renamed only once complete, so a
    // backup that fails half-way can neither pass for a good one nor push one out.
    const fs::path partial = fs::path(target.string() + ".partial");
    removeWithCompanions(partial);
    // Removes the partial copy unless it became the backup.
    struct PartialCopy {
        const fs::path& path;
        bool kept = false;
        ~PartialCopy()
        {
            if (!kept) {
                removeWithCompanions(path);
            }
        }
    } partialCopy{partial};
    FileSystem::createPrivateFile(partial);
    {
        // The inner block ends the destination connection before the rename, so SQLite is done
        // with the file while it still has its partial name.
        Connection destination = Connection::open(partial);
        pool.read([&](Connection& source) { source.backup(destination); });
        // The copy carries the pool's write-ahead-log mode; a backup is one file on its own.
        destination.execute("PRAGMA journal_mode = DELETE");
    }
    fs::rename(partial, target);
    // Set only after the rename has succeeded; if it throws, the partial copy is still removed.
    // Pruning comes last so that the new backup is counted among those kept.
    partialCopy.kept = true;
    pruneBackups(location);
    return target;
}

void AppDatabase::pruneBackups(const StorageLocation& location)
{
    auto entries = FileSystem::listWithCreationDates(location.backupsDirectory());
    std::erase_if(entries, [](const FileSystem::DirectoryEntry& entry) { return entry.path.extension() != ".sqlite"; });
    // Newest first; an unknown creation date counts as the earliest, equal dates put the greater name first.
    std::sort(entries.begin(), entries.end(), [](const auto& left, const auto& right) {
        const auto leftTime = left.creationTime.value_or(Clock::TimePoint::min());
        const auto rightTime = right.creationTime.value_or(Clock::TimePoint::min());
        if (leftTime != rightTime) {
            return leftTime > rightTime;
        }
        return left.path.filename().string() > right.path.filename().string();
    });
    // The list is sorted newest first, so the first keptBackups entries stay: of five backups,
    // those at index 3 and 4 are removed, and with three or fewer the loop does nothing.
    for (size_t index = keptBackups; index < entries.size(); ++index) {
        fs::remove(entries[index].path);
    }
}

}  // namespace corvane
