#pragma once

#include "Database/Connection.h"
#include "Database/DatabaseObservation.h"
#include "Platform/Log.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

struct sqlite3;

namespace corvane {

class ReadSnapshot;

struct DatabaseConfiguration {
    bool foreignKeys = true;
    // Runs on every new connection, the writer and each reader, before its first use.
    std::function<void(Connection&)> prepareConnection;
    int maximumReaderCount = 5;
};

// One database seen through one serialised writer and concurrent readers (write-ahead log);
// an in-memory database serves both from its single connection. Every read sees one
// consistent snapshot; a write commits when its body returns and rolls back entirely when
// it throws. Writes and reads may not nest on one thread: store operations that join a
// caller's transaction take its Connection instead.
class DatabasePool {
public:
    // Pages the write-ahead log grows to before a commit checkpoints it into the database.
    static constexpr int walCheckpointPages = 10'000;
    // Pages past which the log is checkpointed on a thread of its own once the writer falls
    // idle, so that a sync rarely waits for a checkpoint in its commit.
    static constexpr int idleCheckpointPages = 1'000;

    static std::unique_ptr<DatabasePool> open(const std::filesystem::path& file, DatabaseConfiguration configuration);
    static std::unique_ptr<DatabasePool> inMemory(DatabaseConfiguration configuration);

    DatabasePool(const DatabasePool&) = delete;
    DatabasePool& operator=(const DatabasePool&) = delete;
    ~DatabasePool();

    template <class Body>
    auto read(Body&& body) -> std::invoke_result_t<Body&, Connection&>
    {
        return withResult(std::forward<Body>(body), [this](const auto& run) { readInTransaction(run, nullptr); });
    }

    template <class Body>
    auto write(Body&& body) -> std::invoke_result_t<Body&, Connection&>
    {
        return withResult(std::forward<Body>(body), [this](const auto& run) { writeOnWriter(run, true); });
    }

    // For work that manages its own transactions on the writer, such as migrating.
    template <class Body>
    auto writeWithoutTransaction(Body&& body) -> std::invoke_result_t<Body&, Connection&>
    {
        return withResult(std::forward<Body>(body), [this](const auto& run) { writeOnWriter(run, false); });
    }

    // Calls onChange with the fetched value now and again after every commit that touches a
    // table the last fetch read, on one of the pool's observation threads, in commit order. A
    // failed fetch, or an exception from onChange, goes to onError instead; the observation
    // then runs again after a commit to the tables read so far or a schema change, and after
    // any commit when it read none, until a run succeeds. Cancelling the token waits for a
    // callback under way, so never cancel while holding a lock the callbacks take.
    template <class Value>
    [[nodiscard]] ObservationToken observe(std::function<Value(Connection&)> fetch, std::function<void(Value)> onChange,
        std::function<void(std::exception_ptr)> onError = {})
    {
        auto run = [this, fetch = std::move(fetch), onChange = std::move(onChange), onError = std::move(onError)](
                       std::set<std::string>& tablesRead) {
            try {
                std::optional<Value> value;
                readInTransaction([&](Connection& connection) { value.emplace(fetch(connection)); }, &tablesRead);
                onChange(std::move(*value));
                return true;
            } catch (...) {
                // The top of the observation's run: the error goes to its owner, or to the log.
                if (onError) {
                    onError(std::current_exception());
                } else {
                    Log::error(
                        "storage", "En bevakad läsning misslyckades: " + Log::describe(std::current_exception()));
                }
                return false;
            }
        };
        return ObservationToken(observations_, observations_->add(std::move(run)));
    }

    // As read, but waiting for a reader only until `stop` is requested (with a token already
    // stopped, taking an idle one alone), and reading `snapshot` where one is given: whether
    // `body` ran, which it does not where no reader came or the snapshot could not be entered.
    bool readAside(
        const std::function<void(Connection&)>& body, std::stop_token stop, const ReadSnapshot* snapshot = nullptr);

    // Blocks until every observation run caused by commits (or observations added) before the
    // call has delivered; runs caused by later commits are not waited for. Not to be called
    // from an observation's callback.
    void waitForObservations() { observations_->waitUntilIdle(); }

    bool isInMemory() const { return !file_; }

private:
    using Run = std::function<void(Connection&)>;

    DatabasePool(std::optional<std::filesystem::path> file, DatabaseConfiguration configuration);

    template <class Body, class Runner>
    static auto withResult(Body&& body, Runner&& runner) -> std::invoke_result_t<Body&, Connection&>
    {
        using Result = std::invoke_result_t<Body&, Connection&>;
        if constexpr (std::is_void_v<Result>) {
            runner(Run([&](Connection& connection) { body(connection); }));
        } else {
            std::optional<Result> result;
            runner(Run([&](Connection& connection) { result.emplace(body(connection)); }));
            return std::move(*result);
        }
    }

    Connection openConnection(Connection::OpenMode mode);
    void openWriter();
    void readInTransaction(const Run& body, std::set<std::string>* tablesRead);
    // An idle reader, once one is; none when `stop` is requested first.
    Connection* takeReader(std::stop_token stop);
    struct ReaderLease {
        DatabasePool& pool;
        Connection* reader;
        ~ReaderLease();
    };
    void writeOnWriter(const Run& body, bool inTransaction);
    ObservationCenter::Change committedChange(TableChanges changes);
    std::set<std::string> withCascades(const TableChanges& changes);
    void checkNotNested() const;
    static int walCommitted(void* pool, sqlite3* db, const char* schema, int pages);
    void checkpointWhenIdle(std::stop_token stop);

    std::optional<std::filesystem::path> file_;
    DatabaseConfiguration configuration_;

    std::mutex writerMutex_;
    std::atomic<std::thread::id> writerOwner_;
    // Opened with the first write where the file is already in write-ahead-log mode.
    std::unique_ptr<Connection> writer_;
    // Tables whose deletes reach further tables through foreign-key actions, by schema version.
    std::int64_t cascadeSchemaVersion_ = -1;
    std::map<std::string, std::vector<std::pair<std::string, bool>>> cascades_;

    std::mutex readersMutex_;
    std::condition_variable_any readerReturned_;
    std::vector<std::unique_ptr<Connection>> readers_;
    std::vector<Connection*> idleReaders_;

    std::shared_ptr<ObservationCenter> observations_;

    // Writes under way or waiting for the writer, so that the checkpoint waits for a pause.
    std::atomic<int> writes_ = 0;
    std::mutex checkpointMutex_;
    std::condition_variable_any checkpointWake_;
    bool checkpointWanted_ = false;
    bool writerIdle_ = true;
    // Declared last: stopped and joined before the connections go.
    std::jthread checkpointer_;
};

}  // namespace corvane
