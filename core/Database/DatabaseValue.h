#pragma once

#include "CoreModel/Bytes.h"
#include "Database/Statement.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

namespace corvane {

// One SQLite value, by storage class: NULL, INTEGER, REAL, TEXT or BLOB.
using DatabaseValue = std::variant<std::nullptr_t, std::int64_t, double, std::string, Bytes>;

void bindValue(Statement& statement, int index, const DatabaseValue& value);
DatabaseValue columnValue(const Statement& statement, int column);

}  // namespace corvane
