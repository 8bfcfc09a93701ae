/*
 * Counts a table's rows for tests; the name enters the SQL unquoted, so pass a plain identifier.
 */
#pragma once

#include "Database/Connection.h"

#include <cstdint>
#include <string>

namespace corvane::testing {

inline std::int64_t tableRows(Connection& db, const std::string& table)
{
    auto statement = db.prepare("SELECT count(*) FROM " + table);
    statement.step();
    return statement.columnInt64(0);
}

}  // namespace corvane::testing
