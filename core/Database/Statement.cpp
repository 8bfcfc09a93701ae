/*
 * Wraps a prepared SQLite statement: values are bound, step() moves through the rows, and the
 * column methods read the current one. Result codes from binding and stepping become
 * DatabaseError. Stepping also reports the tables read and changed to the shared ConnectionState,
 * and keeps its savepoint tracking in line with SQLite. On destruction a statement with a reuse
 * key goes back to the connection's store while there is room; otherwise its handle is finalized.
 */
#include "Database/Statement.h"

#include "Database/ConnectionState.h"
#include "Database/DatabaseError.h"

#include <sqlite3.h>

namespace corvane {

void Statement::Finalizer::operator()(sqlite3_stmt* statement) const noexcept
{
    sqlite3_finalize(statement);
}

Statement::Statement(ConnectionState& connection, sqlite3_stmt* handle, std::set<std::string> reads,
    std::set<std::string> writes, std::set<std::string> deletes, bool changesSchema,
    std::optional<SavepointOperation> savepoint)
    : connection_(&connection)
    , handle_(handle)
    , reads_(std::move(reads))
    , writes_(std::move(writes))
    , deletes_(std::move(deletes))
    , changesSchema_(changesSchema)
    , savepoint_(std::move(savepoint))
{
}

// A moved-from statement has a null handle, which the destructor tests for. Assigning over a
// statement finalizes its old handle through the deleter; only the destructor hands one back for
// reuse.
Statement::Statement(Statement&&) noexcept = default;
Statement& Statement::operator=(Statement&&) noexcept = default;

Statement::~Statement()
{
    if (!handle_ || reuseKey_.empty()
        || connection_->reusableStatements.size() >= ConnectionState::reusableStatementLimit) {
        return;
    }
    // Reset first: a statement left mid-way holds the database's read lock.
    sqlite3_reset(handle_.get());
    // A reset keeps the bound values, so they are cleared separately; otherwise the next user of
    // the statement would inherit them.
    sqlite3_clear_bindings(handle_.get());
    // The key is taken out before the move, so the stored entry carries none and its own
    // destructor finalizes the handle instead of storing it again.
    std::string key = std::move(reuseKey_);
    try {
        connection_->reusableStatements.emplace(std::move(key), std::move(*this));
    } catch (...) {
        // Without memory for the entry it is finalized as usual.
    }
}

void Statement::check(int resultCode) const
{
    if (resultCode != SQLITE_OK) {
        // SQLite keeps the error details on the connection and later calls replace them, so they
        // are read at once.
        sqlite3* db = connection_->handle;
        throw DatabaseError(resultCode, sqlite3_extended_errcode(db), sqlite3_errmsg(db), sql());
    }
}

Statement& Statement::bind(int index, std::nullptr_t)
{
    check(sqlite3_bind_null(handle_.get(), index));
    return *this;
}

Statement& Statement::bind(int index, bool value)
{
    return bindInt64(index, value ? 1 : 0);
}

Statement& Statement::bind(int index, double value)
{
    check(sqlite3_bind_double(handle_.get(), index, value));
    return *this;
}

Statement& Statement::bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's buffer need
    // not last until step().
    check(sqlite3_bind_text64(handle_.get(), index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

Statement& Statement::bind(int index, Blob blob)
{
    // A zero-length blob must stay a blob, not NULL: pass a non-null pointer.
    static const char empty = 0;
    const char* bytes = blob.bytes.empty() ? &empty : blob.bytes.data();
    check(sqlite3_bind_blob64(handle_.get(), index, bytes, blob.bytes.size(), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bindPointer(int index, void* pointer, const char* type)
{
    // The null destructor leaves ownership with the caller; SQLite never frees the object.
    check(sqlite3_bind_pointer(handle_.get(), index, pointer, type, nullptr));
    return *this;
}

Statement& Statement::bindInt64(int index, std::int64_t value)
{
    check(sqlite3_bind_int64(handle_.get(), index, value));
    return *this;
}

bool Statement::step()
{
    if (connection_->recordingReads) {
        connection_->recordedReads.insert(reads_.begin(), reads_.end());
    }
    // Recorded before stepping: a statement that fails half-way may still have changed
    // rows inside a transaction that the caller goes on to commit. A read has nothing to
    // record, and a search steps through many thousands of rows.
    if (!writes_.empty() || !deletes_.empty() || changesSchema_) {
        connection_->changes.record(writes_, deletes_, changesSchema_);
    }
    const int result = sqlite3_step(handle_.get());
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        // The savepoint operation is applied to the tracker only once SQLite has completed it, so
        // a failed statement leaves the tracked savepoints as they were.
        if (savepoint_) {
            connection_->changes.apply(*savepoint_);
        }
        // Statements kept from before a schema change carry table sets gathered under the old
        // schema, so they are dropped and must be prepared afresh.
        if (changesSchema_) {
            connection_->reusableStatements.clear();
        }
        // Autocommit is on again once no transaction is open. Savepoints still tracked at that
        // point ended with the transaction, for example through a COMMIT without a RELEASE.
        if (connection_->changes.hasOpenSavepoints() && sqlite3_get_autocommit(connection_->handle)) {
            connection_->changes.transactionEnded();
        }
        return false;
    }
    sqlite3* db = connection_->handle;
    throw DatabaseError(result, sqlite3_extended_errcode(db), sqlite3_errmsg(db), sql());
}

void Statement::run()
{
    while (step()) { }
}

void Statement::reset()
{
    // Bound values stay for the next run. The result is ignored because it only repeats an error
    // of the last step, which step() has already thrown.
    sqlite3_reset(handle_.get());
}

int Statement::columnCount() const
{
    return sqlite3_column_count(handle_.get());
}

std::string Statement::columnName(int column) const
{
    const char* name = sqlite3_column_name(handle_.get(), column);
    return name ? name : "";
}

Statement::ColumnType Statement::columnType(int column) const
{
    switch (sqlite3_column_type(handle_.get(), column)) {
    case SQLITE_INTEGER:
        return ColumnType::integer;
    case SQLITE_FLOAT:
        return ColumnType::real;
    case SQLITE_TEXT:
        return ColumnType::text;
    case SQLITE_BLOB:
        return ColumnType::blob;
    default:
        return ColumnType::null;
    }
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(handle_.get(), column) == SQLITE_NULL;
}

std::int64_t Statement::columnInt64(int column) const
{
    return sqlite3_column_int64(handle_.get(), column);
}

double Statement::columnDouble(int column) const
{
    return sqlite3_column_double(handle_.get(), column);
}

std::string_view Statement::columnTextView(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle_.get(), column));
    if (!text) {
        return {};
    }
    // The length is asked for after the text, because sqlite3_column_text may convert the value
    // and so change its size. Using the length also keeps text after an embedded NUL.
    return std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(handle_.get(), column)));
}

std::string Statement::columnText(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle_.get(), column));
    if (!text) {
        return {};
    }
    return std::string(text, static_cast<size_t>(sqlite3_column_bytes(handle_.get(), column)));
}

std::string Statement::columnBlob(int column) const
{
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(handle_.get(), column));
    // SQLite returns a null pointer for a zero-length blob as well as for NULL; isNull() tells
    // them apart.
    if (!bytes) {
        return {};
    }
    return std::string(bytes, static_cast<size_t>(sqlite3_column_bytes(handle_.get(), column)));
}

std::optional<std::int64_t> Statement::optionalInt64(int column) const
{
    // NULL is tested before the value is read, because columnInt64 would turn it into 0 and SQLite
    // leaves the column type undefined after a conversion.
    return isNull(column) ? std::nullopt : std::optional(columnInt64(column));
}

std::optional<double> Statement::optionalDouble(int column) const
{
    return isNull(column) ? std::nullopt : std::optional(columnDouble(column));
}

std::optional<std::string> Statement::optionalText(int column) const
{
    return isNull(column) ? std::nullopt : std::optional(columnText(column));
}

std::string Statement::sql() const
{
    const char* text = sqlite3_sql(handle_.get());
    return text ? text : "";
}

}  // namespace corvane
