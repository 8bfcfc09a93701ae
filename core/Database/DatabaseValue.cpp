/*
 * Moves values between the DatabaseValue variant and SQLite statements: binding dispatches on the
 * alternative held, and reading picks the alternative from the storage class the column reports
 * for the current row.
 */
#include "Database/DatabaseValue.h"

namespace corvane {

void bindValue(Statement& statement, int index, const DatabaseValue& value)
{
    std::visit(
        [&](const auto& content) {
            using Content = std::decay_t<decltype(content)>;
            // Bytes are wrapped as a Blob view to bind as a blob; the other alternatives are
            // passed unchanged.
            if constexpr (std::is_same_v<Content, Bytes>) {
                statement.bind(index, Blob{asStringView(content)});
            } else {
                statement.bind(index, content);
            }
        },
        value);
}

DatabaseValue columnValue(const Statement& statement, int column)
{
    switch (statement.columnType(column)) {
    case Statement::ColumnType::integer:
        return statement.columnInt64(column);
    case Statement::ColumnType::real:
        return statement.columnDouble(column);
    case Statement::ColumnType::text:
        return statement.columnText(column);
    case Statement::ColumnType::blob:
        return toBytes(statement.columnBlob(column));
    case Statement::ColumnType::null:
        break;
    }
    return nullptr;
}

}  // namespace corvane
