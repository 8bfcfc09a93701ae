#pragma once

#include <stdexcept>
#include <string>

namespace corvane {

// An SQLite failure: what kind of failure it is, for callers that decide what to do next, and
// for diagnosis the primary and extended result codes and SQLite's own message, with the
// statement that failed when there was one.
class DatabaseError : public std::runtime_error {
public:
    enum class Kind {
        // Another connection holds a lock the operation needs (SQLITE_BUSY, SQLITE_LOCKED):
        // the same operation may well succeed later.
        busy,
        // A constraint refused the change (unique, foreign key, check, not null): the same
        // operation fails again.
        constraint,
        // The disk or the database is full (SQLITE_FULL).
        full,
        // The file is damaged or is no database (SQLITE_CORRUPT, SQLITE_NOTADB).
        corrupt,
        other,
    };

    // `resultCode` may be a primary or an extended code; the kind is read from its primary part.
    DatabaseError(int resultCode, int extendedResultCode, const std::string& message, std::string sql = {});

    Kind kind() const noexcept { return kind_; }
    int resultCode() const noexcept { return resultCode_; }
    int extendedResultCode() const noexcept { return extendedResultCode_; }
    const std::string& sql() const noexcept { return sql_; }

    // The kind of an SQLite result code, primary or extended.
    static Kind kindOf(int resultCode) noexcept;

private:
    Kind kind_;
    int resultCode_;
    int extendedResultCode_;
    std::string sql_;
};

}  // namespace corvane
