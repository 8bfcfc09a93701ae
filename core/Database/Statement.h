#pragma once

#include "Database/ChangeTracker.h"

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

struct sqlite3_stmt;

namespace corvane {

struct ConnectionState;

// Raw bytes bound as an SQLite BLOB; borrows the bytes until the statement is stepped.
struct Blob {
    std::string_view bytes;
};

// One prepared statement. Borrowed from its Connection: it must not outlive it, and it
// is used on the connection's thread only. Parameter indexes start at 1, column indexes at 0.
class Statement {
public:
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;
    ~Statement();

    Statement& bind(int index, std::nullptr_t);
    Statement& bind(int index, bool value);
    Statement& bind(int index, double value);
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, Blob blob);
    // A pointer that an application function reads with sqlite3_value_pointer under `type`, a
    // string that outlives the statement; the object is borrowed until the statement is reset.
    Statement& bindPointer(int index, void* pointer, const char* type);
    // Unsigned values keep their bits: a 64-bit unsigned value above INT64_MAX is stored negative.
    template <std::integral Integer>
    requires(!std::same_as<Integer, bool>) Statement& bind(int index, Integer value)
    {
        return bindInt64(index, static_cast<std::int64_t>(value));
    }
    template <class T>
    Statement& bind(int index, const std::optional<T>& value)
    {
        return value ? bind(index, *value) : bind(index, nullptr);
    }
    template <class... Values>
    Statement& bindAll(const Values&... values)
    {
        int index = 0;
        (bind(++index, values), ...);
        return *this;
    }

    // Advances to the next row: true when a row is available, false when done. Throws DatabaseError.
    bool step();
    // Steps until done, for statements that return no rows worth reading.
    void run();
    void reset();

    // SQLite's storage class of a column's value in the current row.
    enum class ColumnType { integer, real, text, blob, null };

    int columnCount() const;
    std::string columnName(int column) const;
    ColumnType columnType(int column) const;
    bool isNull(int column) const;
    std::int64_t columnInt64(int column) const;
    double columnDouble(int column) const;
    std::string columnText(int column) const;
    // Borrows the text SQLite holds for the current row: valid until the next step or reset.
    std::string_view columnTextView(int column) const;
    std::string columnBlob(int column) const;
    std::optional<std::int64_t> optionalInt64(int column) const;
    std::optional<double> optionalDouble(int column) const;
    std::optional<std::string> optionalText(int column) const;

    std::string sql() const;

private:
    friend class Connection;
    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const noexcept;
    };

    Statement(ConnectionState& connection, sqlite3_stmt* handle, std::set<std::string> reads,
        std::set<std::string> writes, std::set<std::string> deletes, bool changesSchema,
        std::optional<SavepointOperation> savepoint);
    Statement& bindInt64(int index, std::int64_t value);
    void check(int resultCode) const;

    ConnectionState* connection_;
    std::unique_ptr<sqlite3_stmt, Finalizer> handle_;
    // The text Connection::prepare was given, under which the destructor hands the statement back
    // to the connection for the next prepare of that text; empty for one that is not reused.
    std::string reuseKey_;
    // Tables this statement reads, writes and deletes from, triggers included, as SQLite's
    // authorizer reported them while preparing it.
    std::set<std::string> reads_;
    std::set<std::string> writes_;
    std::set<std::string> deletes_;
    bool changesSchema_;
    std::optional<SavepointOperation> savepoint_;
};

}  // namespace corvane
