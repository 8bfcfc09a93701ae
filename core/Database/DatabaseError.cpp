/*
 * Builds the exception for a failed SQLite call: it sorts the result code into a Kind and composes
 * the what() text from the extended code, the message and, if given, the SQL.
 */
#include "Database/DatabaseError.h"

#include <sqlite3.h>

namespace corvane {

namespace {

std::string describe(int extendedResultCode, const std::string& message, const std::string& sql)
{
    std::string text = "SQLite error " + std::to_string(extendedResultCode) + ": " + message;
    if (!sql.empty()) {
        text += " - while executing `" + sql + "`";
    }
    return text;
}

}  // namespace

// The base class is initialised first, so describe() reads sql before it is moved into sql_. A
// resultCode of 2067 is stored as 19, its low byte, and gives Kind::constraint.
DatabaseError::DatabaseError(int resultCode, int extendedResultCode, const std::string& message, std::string sql)
    : std::runtime_error(describe(extendedResultCode, message, sql))
    , kind_(kindOf(resultCode))
    , resultCode_(resultCode & 0xff)
    , extendedResultCode_(extendedResultCode)
    , sql_(std::move(sql))
{
}

DatabaseError::Kind DatabaseError::kindOf(int resultCode) noexcept
{
    // Extended codes keep their primary code in the low byte.
    switch (resultCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Kind::busy;
    case SQLITE_CONSTRAINT:
        return Kind::constraint;
    case SQLITE_FULL:
        return Kind::full;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return Kind::corrupt;
    default:
        return Kind::other;
    }
}

}  // namespace corvane
