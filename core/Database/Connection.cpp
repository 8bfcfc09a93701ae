#include "Database/Connection.h"

#include "Platform/Log.h"

#include "Database/ConnectionState.h"
#include "Database/DatabaseError.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>
#include <optional>
#include <utility>

namespace corvane {

namespace {

[[noreturn]] void throwLastError(sqlite3* db, int resultCode, std::string sql = {})
{
    const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(resultCode);
    const int extended = db ? sqlite3_extended_errcode(db) : resultCode;
    throw DatabaseError(resultCode, extended, message, std::move(sql));
}

void recordTable(std::set<std::string>& tables, const char* table)
{
    // SQLite's own catalogue tables are not data anyone observes.
    if (table && std::strncmp(table, "sqlite_", 7) != 0) {
        tables.insert(table);
    }
}

// Notes which tables a statement touches while it is prepared; trigger bodies are compiled
// into the statement and reported too. Foreign-key actions are not reported.
int authorize(void* context, int action, const char* first, const char* second, const char*, const char*)
{
    auto* state = static_cast<ConnectionState*>(context);
    if (!state->preparing) {
        return SQLITE_OK;
    }
    switch (action) {
    case SQLITE_READ:
        recordTable(state->preparedReads, first);
        break;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
        recordTable(state->preparedWrites, first);
        break;
    case SQLITE_DELETE:
        recordTable(state->preparedWrites, first);
        recordTable(state->preparedDeletes, first);
        break;
    case SQLITE_ALTER_TABLE:
        // The table reads differently afterwards, or, renamed, not at all under its old name.
        recordTable(state->preparedWrites, second);
        state->preparedSchemaChange = true;
        break;
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_VTABLE:
        state->preparedSchemaChange = true;
        break;
    case SQLITE_SAVEPOINT:
        if (first && second) {
            const std::string_view operation = first;
            const auto kind = operation == "BEGIN" ? SavepointOperation::Kind::begin
                : operation == "RELEASE"           ? SavepointOperation::Kind::release
                                                   : SavepointOperation::Kind::rollbackTo;
            state->preparedSavepoint = SavepointOperation{kind, second};
        }
        break;
    default:
        break;
    }
    return SQLITE_OK;
}

bool mayReplaceRows(std::string_view sql)
{
    for (size_t i = 0; i + 7 <= sql.size(); ++i) {
        if (strncasecmp(sql.data() + i, "replace", 7) == 0) {
            return true;
        }
    }
    return false;
}

// Before the first connection, once per process. Every CHECK with an IN list, and every
// INSERT … SELECT in a trigger, builds a temporary b-tree with its own page cache: without a
// bulk page-cache allocation these cost a small allocation rather than a large one freed at
// once. Statement journals stay in memory rather than spilling to a temporary file after
// 64 KiB, which the message triggers do on every insert. No memory statistics, which take a
// process-wide mutex around every allocation. Each fails harmlessly (SQLITE_MISUSE) when SQLite
// was initialised before, and then the defaults stay.
void configureProcessOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
        sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, -1);
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    });
}

}  // namespace

ConnectionState::~ConnectionState()
{
    reusableStatements.clear();
    if (handle) {
        sqlite3_close_v2(handle);
    }
}

Connection::Connection(std::unique_ptr<ConnectionState> state)
    : state_(std::move(state))
{
    sqlite3_extended_result_codes(state_->handle, 1);
    sqlite3_busy_timeout(state_->handle, 5000);
    sqlite3_set_authorizer(state_->handle, authorize, state_.get());
}

Connection Connection::open(const std::filesystem::path& file, OpenMode mode)
{
    configureProcessOnce();
    auto state = std::make_unique<ConnectionState>();
    const int flags = (mode == OpenMode::readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
        | SQLITE_OPEN_NOMUTEX;
    // SQLite hands out a handle even when opening fails; the state owns it either way.
    const int result = sqlite3_open_v2(file.c_str(), &state->handle, flags, nullptr);
    if (result != SQLITE_OK) {
        throwLastError(state->handle, result);
    }
    return Connection(std::move(state));
}

Connection Connection::openInMemory()
{
    return open(":memory:");
}

Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&&) noexcept = default;
Connection::~Connection() = default;

std::optional<Statement> Connection::prepareFirst(std::string_view& sql)
{
    state_->preparing = true;
    state_->preparedReads.clear();
    state_->preparedWrites.clear();
    state_->preparedDeletes.clear();
    state_->preparedSchemaChange = false;
    state_->preparedSavepoint.reset();
    sqlite3_stmt* handle = nullptr;
    const char* tail = nullptr;
    const int result = sqlite3_prepare_v2(state_->handle, sql.data(), static_cast<int>(sql.size()), &handle, &tail);
    state_->preparing = false;
    Statement statement(*state_, handle, std::move(state_->preparedReads), std::move(state_->preparedWrites),
        std::move(state_->preparedDeletes), state_->preparedSchemaChange, std::move(state_->preparedSavepoint));
    if (result != SQLITE_OK) {
        throwLastError(state_->handle, result, std::string(sql));
    }
    sql.remove_prefix(static_cast<size_t>(tail - sql.data()));
    if (!handle) {
        // Only white space or comments were left.
        return std::nullopt;
    }
    if (mayReplaceRows(statement.sql())) {
        statement.deletes_.insert(statement.writes_.begin(), statement.writes_.end());
    }
    return statement;
}

void Connection::execute(std::string_view sql)
{
    while (auto statement = prepareFirst(sql)) {
        statement->run();
    }
}

Statement Connection::prepare(std::string_view sql)
{
    std::string key(sql);
    if (const auto kept = state_->reusableStatements.find(key); kept != state_->reusableStatements.end()) {
        Statement statement = std::move(kept->second);
        state_->reusableStatements.erase(kept);
        statement.reuseKey_ = std::move(key);
        return statement;
    }
    std::string_view rest = sql;
    auto statement = prepareFirst(rest);
    if (!statement) {
        throw DatabaseError(SQLITE_MISUSE, SQLITE_MISUSE, "empty statement", std::string(sql));
    }
    statement->reuseKey_ = std::move(key);
    return std::move(*statement);
}

std::int64_t Connection::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(state_->handle);
}

int Connection::changes() const
{
    return sqlite3_changes(state_->handle);
}

bool Connection::isInTransaction() const
{
    return sqlite3_get_autocommit(state_->handle) == 0;
}

bool Connection::tableExists(std::string_view name)
{
    auto statement = prepare("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?");
    statement.bind(1, name);
    return statement.step();
}

void Connection::backup(Connection& destination)
{
    sqlite3_backup* backup = sqlite3_backup_init(destination.handle(), "main", state_->handle, "main");
    if (!backup) {
        throwLastError(destination.handle(), sqlite3_errcode(destination.handle()));
    }
    // Recorded before copying, as statements record before stepping.
    destination.state_->changes.recordAllTables();
    const int stepResult = sqlite3_backup_step(backup, -1);
    const int finishResult = sqlite3_backup_finish(backup);
    if (stepResult != SQLITE_DONE) {
        throw DatabaseError(stepResult, stepResult, sqlite3_errstr(stepResult));
    }
    if (finishResult != SQLITE_OK) {
        throwLastError(destination.handle(), finishResult);
    }
}

void Connection::createFunction(const std::string& name, int argumentCount, bool deterministic, ScalarFunction function)
{
    const int flags = SQLITE_UTF8 | (deterministic ? SQLITE_DETERMINISTIC : 0);
    const int result = sqlite3_create_function_v2(
        state_->handle, name.c_str(), argumentCount, flags, nullptr, function, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK) {
        throwLastError(state_->handle, result);
    }
}

void Connection::startRecordingReads()
{
    state_->recordingReads = true;
    state_->recordedReads.clear();
}

std::set<std::string> Connection::stopRecordingReads()
{
    state_->recordingReads = false;
    return std::exchange(state_->recordedReads, {});
}

TableChanges Connection::takeChanges()
{
    if (!isInTransaction()) {
        // A failure may have rolled back the transaction, savepoints and all.
        state_->changes.transactionEnded();
    }
    return state_->changes.take();
}

sqlite3* Connection::handle() const
{
    return state_->handle;
}

Transaction::Transaction(Connection& connection, TransactionKind kind)
    : connection_(connection)
{
    connection_.execute(kind == TransactionKind::immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
}

Transaction::~Transaction()
{
    // Some failures (a full disk, an interrupt) have rolled back already.
    if (open_ && connection_.isInTransaction()) {
        try {
            connection_.execute("ROLLBACK");
        } catch (const DatabaseError& error) {
            // Nothing more can be done here; the connection stays usable for SQLite to recover.
            Log::error("storage", std::string("Återställningen av en transaktion misslyckades: ") + error.what());
        }
    }
}

void Transaction::commit()
{
    connection_.execute("COMMIT");
    open_ = false;
}

}  // namespace corvane
