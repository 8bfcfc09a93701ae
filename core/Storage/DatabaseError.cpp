/*
 * Composes the what() text once, at construction, from the extended code, SQLite's message and any
 * statement.
 */
#include "Storage/DatabaseError.h"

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

// The base class is initialised before the members, so describe reads sql before it is moved away.
DatabaseError::DatabaseError(int resultCode, int extendedResultCode, const std::string& message, std::string sql)
    : std::runtime_error(describe(extendedResultCode, message, sql))
    , resultCode_(resultCode)
    , extendedResultCode_(extendedResultCode)
    , sql_(std::move(sql))
{
}

}  // namespace corvane
