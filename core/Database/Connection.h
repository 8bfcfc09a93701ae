#pragma once

#include "Database/Statement.h"
#include "Database/TableChanges.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace corvane {

enum class TransactionKind { deferred, immediate };

// One SQLite connection, owned from the moment SQLite hands it out. Used by one thread at a
// time; statements prepared on it must not outlive it.
class Connection {
public:
    enum class OpenMode { readWriteCreate, readOnly };

    static Connection open(const std::filesystem::path& file, OpenMode mode = OpenMode::readWriteCreate);
    static Connection openInMemory();

    Connection(Connection&&) noexcept;
    Connection& operator=(Connection&&) noexcept;
    ~Connection();

    // Runs every statement of the text in order; the first failure stops it.
    void execute(std::string_view sql);
    // Runs one statement with its parameters bound in order.
    template <class First, class... Rest>
    void execute(std::string_view sql, const First& first, const Rest&... rest)
    {
        prepare(sql).bindAll(first, rest...).run();
    }
    Statement prepare(std::string_view sql);

    std::int64_t lastInsertRowId() const;
    int changes() const;
    bool isInTransaction() const;
    bool tableExists(std::string_view name);

    // Copies the whole database into destination in one step (SQLite's online backup); the
    // destination records every table as changed.
    void backup(Connection& destination);

    using ScalarFunction = void (*)(sqlite3_context*, int, sqlite3_value**);
    void createFunction(const std::string& name, int argumentCount, bool deterministic, ScalarFunction function);

    // Collects the tables that statements stepped from now on read, for observations.
    void startRecordingReads();
    std::set<std::string> stopRecordingReads();
    TableChanges takeChanges();

    sqlite3* handle() const;

private:
    explicit Connection(std::unique_ptr<ConnectionState> state);
    // Prepares the first statement of the text and moves the text past it; nothing when only
    // white space or comments were left.
    std::optional<Statement> prepareFirst(std::string_view& sql);

    std::unique_ptr<ConnectionState> state_;
};

// A transaction scope: rolls back on destruction unless commit() was called.
class Transaction {
public:
    Transaction(Connection& connection, TransactionKind kind);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    void commit();

private:
    Connection& connection_;
    bool open_ = true;
};

}  // namespace corvane
