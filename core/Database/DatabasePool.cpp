#include "Database/DatabasePool.h"

#include "Database/ReadSnapshot.h"
#include "Database/SchemaReadAhead.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace corvane {

std::unique_ptr<DatabasePool> DatabasePool::open(const std::filesystem::path& file, DatabaseConfiguration configuration)
{
    return std::unique_ptr<DatabasePool>(new DatabasePool(file, std::move(configuration)));
}

std::unique_ptr<DatabasePool> DatabasePool::inMemory(DatabaseConfiguration configuration)
{
    return std::unique_ptr<DatabasePool>(new DatabasePool(std::nullopt, std::move(configuration)));
}

namespace {

// Whether the file is a database in write-ahead-log mode, as its header says.
bool isWriteAheadLogged(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    std::array<char, 20> header{};
    if (!stream.read(header.data(), header.size())) {
        return false;
    }
    constexpr std::string_view magic("SQLite format 3\0", 16);
    return std::string_view(header.data(), magic.size()) == magic && header[18] == 2 && header[19] == 2;
}

}  // namespace

DatabasePool::DatabasePool(std::optional<std::filesystem::path> file, DatabaseConfiguration configuration)
    : file_(std::move(file))
    , configuration_(std::move(configuration))
{
    if (file_) {
        readSchemaAhead(*file_);
    }
    // A file already in write-ahead-log mode can be read at once; its writer, which reads the
    // whole schema, opens with the first write, so that a start that only reads does not wait.
    if (!file_ || !isWriteAheadLogged(*file_)) {
        openWriter();
    }
    // A few observation threads, so that one slow read does not hold back the others, and
    // fewer than the readers, so that a direct read still finds one.
    observations_ = std::make_shared<ObservationCenter>(std::clamp(configuration_.maximumReaderCount - 1, 1, 3));
}

void DatabasePool::openWriter()
{
    // Kept only once set up, so that a failed open is tried again by the next write.
    auto writer = std::make_unique<Connection>(openConnection(Connection::OpenMode::readWriteCreate));
    if (file_) {
        writer->execute("PRAGMA journal_mode = WAL");
        // In place of SQLite's checkpoint after every commit that leaves 1,000 pages in the log:
        // at that size a bulk sync rewrites the same database pages many times over.
        sqlite3_wal_hook(writer->handle(), &DatabasePool::walCommitted, this);
    }
    writer_ = std::move(writer);
    if (file_) {
        checkpointer_ = std::jthread([this](std::stop_token stop) { checkpointWhenIdle(std::move(stop)); });
    }
}

DatabasePool::~DatabasePool()
{
    // Observation runs read through this pool: stop them before the connections go.
    observations_->shutdown();
}

Connection DatabasePool::openConnection(Connection::OpenMode mode)
{
    Connection connection = file_ ? Connection::open(*file_, mode) : Connection::openInMemory();
    connection.execute(configuration_.foreignKeys ? "PRAGMA foreign_keys = ON" : "PRAGMA foreign_keys = OFF");
    if (configuration_.prepareConnection) {
        configuration_.prepareConnection(connection);
    }
    return connection;
}

void DatabasePool::checkNotNested() const
{
    if (writerOwner_.load() == std::this_thread::get_id()) {
        throw std::logic_error("a database access was nested inside a write on the same thread");
    }
}

void DatabasePool::readInTransaction(const Run& body, std::set<std::string>* tablesRead)
{
    checkNotNested();
    auto runOn = [&](Connection& connection) {
        // Recording ends with the read, also when it throws, so that the connection's next
        // borrower records nothing of this one.
        struct Recording {
            Connection& connection;
            std::set<std::string>* tablesRead;
            ~Recording()
            {
                if (tablesRead) {
                    *tablesRead = connection.stopRecordingReads();
                }
            }
        } recording{connection, tablesRead};
        if (tablesRead) {
            connection.startRecordingReads();
        }
        Transaction transaction(connection, TransactionKind::deferred);
        body(connection);
        transaction.commit();
    };

    if (!file_) {
        std::lock_guard lock(writerMutex_);
        runOn(*writer_);
        return;
    }
    const ReaderLease lease{*this, takeReader({})};
    runOn(*lease.reader);
}

bool DatabasePool::readAside(const Run& body, std::stop_token stop, const ReadSnapshot* snapshot)
{
    checkNotNested();
    if (!file_) {
        return false;
    }
    Connection* reader = takeReader(std::move(stop));
    if (!reader) {
        return false;
    }
    const ReaderLease lease{*this, reader};
    Transaction transaction(*reader, TransactionKind::deferred);
    if (snapshot && !snapshot->enter(*reader)) {
        return false;
    }
    body(*reader);
    transaction.commit();
    return true;
}

Connection* DatabasePool::takeReader(std::stop_token stop)
{
    std::unique_lock lock(readersMutex_);
    if (idleReaders_.empty() && static_cast<int>(readers_.size()) < configuration_.maximumReaderCount) {
        readers_.push_back(std::make_unique<Connection>(openConnection(Connection::OpenMode::readOnly)));
        idleReaders_.push_back(readers_.back().get());
    }
    if (!readerReturned_.wait(lock, stop, [&] { return !idleReaders_.empty(); })) {
        return nullptr;
    }
    Connection* reader = idleReaders_.back();
    idleReaders_.pop_back();
    return reader;
}

DatabasePool::ReaderLease::~ReaderLease()
{
    std::lock_guard lock(pool.readersMutex_);
    pool.idleReaders_.push_back(reader);
    pool.readerReturned_.notify_one();
}

int DatabasePool::walCommitted(void* context, sqlite3* db, const char* schema, int pages)
{
    auto* pool = static_cast<DatabasePool*>(context);
    if (pages >= walCheckpointPages) {
        // The bound on the log: checkpoint now, in the commit, as SQLite's own hook does. A
        // checkpoint under way elsewhere makes this one a no-op.
        sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    } else if (pages >= idleCheckpointPages) {
        std::lock_guard lock(pool->checkpointMutex_);
        pool->checkpointWanted_ = true;
    }
    return SQLITE_OK;
}

// Runs on the pool's checkpoint thread, with its own connection. A passive checkpoint copies
// what the log holds into the database without blocking the writer or the readers; a write
// that starts meanwhile goes on appending to the log.
void DatabasePool::checkpointWhenIdle(std::stop_token stop)
{
    std::optional<Connection> connection;
    std::unique_lock lock(checkpointMutex_);
    while (checkpointWake_.wait(lock, stop, [this] { return checkpointWanted_ && writerIdle_; })) {
        checkpointWanted_ = false;
        lock.unlock();
        try {
            if (!connection) {
                connection.emplace(Connection::open(*file_));
            }
            sqlite3_wal_checkpoint_v2(connection->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        } catch (...) {
            // The next commit checkpoints in its place; nothing is lost.
            Log::error(
                "storage", "Kontrollpunkt i bakgrunden misslyckades: " + Log::describe(std::current_exception()));
        }
        lock.lock();
    }
}

void DatabasePool::writeOnWriter(const Run& body, bool inTransaction)
{
    checkNotNested();
    ObservationCenter::Change change;
    std::exception_ptr failure;
    // Marks the writer busy while this write waits and runs; the last write to finish wakes
    // the checkpoint thread.
    struct Busy {
        DatabasePool& pool;
        explicit Busy(DatabasePool& pool)
            : pool(pool)
        {
            if (pool.writes_.fetch_add(1) == 0) {
                std::lock_guard lock(pool.checkpointMutex_);
                pool.writerIdle_ = false;
            }
        }
        ~Busy()
        {
            if (pool.writes_.fetch_sub(1) == 1) {
                {
                    std::lock_guard lock(pool.checkpointMutex_);
                    pool.writerIdle_ = pool.writes_.load() == 0;
                }
                pool.checkpointWake_.notify_one();
            }
        }
    } busy(*this);
    {
        std::lock_guard lock(writerMutex_);
        writerOwner_ = std::this_thread::get_id();
        struct OwnerReset {
            std::atomic<std::thread::id>& owner;
            ~OwnerReset() { owner = std::thread::id(); }
        } ownerReset{writerOwner_};

        if (!writer_) {
            openWriter();
        }
        // Leftovers of a write that failed were never committed.
        writer_->takeChanges();
        if (inTransaction) {
            Transaction transaction(*writer_, TransactionKind::immediate);
            body(*writer_);
            transaction.commit();
            change = committedChange(writer_->takeChanges());
        } else {
            try {
                body(*writer_);
            } catch (...) {
                failure = std::current_exception();
            }
            // Statements that ran before a failure may have committed on their own.
            try {
                change = committedChange(writer_->takeChanges());
            } catch (...) {
                if (!failure) {
                    throw;
                }
                change.allTables = true;
            }
        }
    }
    observations_->committed(change);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

ObservationCenter::Change DatabasePool::committedChange(TableChanges changes)
{
    ObservationCenter::Change change;
    change.tables = withCascades(changes);
    change.schemaChanged = changes.schemaChanged;
    change.allTables = changes.allTables;
    return change;
}

std::set<std::string> DatabasePool::withCascades(const TableChanges& changes)
{
    std::set<std::string> tables = changes.written;
    if (changes.deletedFrom.empty()) {
        return tables;
    }
    auto version = writer_->prepare("PRAGMA schema_version");
    version.step();
    if (version.columnInt64(0) != cascadeSchemaVersion_) {
        cascadeSchemaVersion_ = version.columnInt64(0);
        cascades_.clear();
        auto keys = writer_->prepare("SELECT m.name, k.\"table\", k.on_delete FROM sqlite_schema AS m "
                                     "JOIN pragma_foreign_key_list(m.name) AS k WHERE m.type = 'table'");
        while (keys.step()) {
            const std::string action = keys.columnText(2);
            if (action == "CASCADE" || action == "SET NULL" || action == "SET DEFAULT") {
                cascades_[keys.columnText(1)].emplace_back(keys.columnText(0), action == "CASCADE");
            }
        }
    }
    // A cascading delete deletes further; setting a key to NULL stops there.
    std::vector<std::string> pending(changes.deletedFrom.begin(), changes.deletedFrom.end());
    std::set<std::string> visited(pending.begin(), pending.end());
    while (!pending.empty()) {
        const std::string parent = std::move(pending.back());
        pending.pop_back();
        const auto found = cascades_.find(parent);
        if (found == cascades_.end()) {
            continue;
        }
        for (const auto& [child, deletes] : found->second) {
            tables.insert(child);
            if (deletes && visited.insert(child).second) {
                pending.push_back(child);
            }
        }
    }
    return tables;
}

}  // namespace corvane
