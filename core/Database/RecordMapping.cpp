/*
 * Turns a record's declared keys into column names, SQL statements and a mapping from result
 * columns to fields. RecordLayout::make checks the declaration and builds the statements, whose
 * parameter numbers must agree with the order in which the binding helpers supply values. When
 * rows are read, matchColumns pairs columns with fields by name, so the order of the columns in a
 * result does not matter.
 */
#include "Database/RecordMapping.h"

#include "Platform/Ascii.h"

#include <algorithm>
#include <stdexcept>

namespace corvane {

namespace {

// Generated statements quote every name: keys such as "key", "date" and "references" are
// SQL keywords.
std::string quotedName(std::string_view name)
{
    std::string text = "\"";
    for (const char c : name) {
        text += c;
        // A quote inside a name is doubled, as SQL requires: a"b becomes "a""b".
        if (c == '"') {
            text += '"';
        }
    }
    return text + "\"";
}

std::string parameter(std::size_t fieldIndex)
{
    // SQLite numbers parameters from 1, so field 0 is ?1.
    return "?" + std::to_string(fieldIndex + 1);
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string text;
    for (const auto& part : parts) {
        if (!text.empty()) {
            text += separator;
        }
        text += part;
    }
    return text;
}

}  // namespace

std::string columnNameForKey(std::string_view key)
{
    std::string column;
    column.reserve(key.size() + 4);
    for (std::size_t index = 0; index < key.size(); ++index) {
        // Each capital gets its own underscore, so "imageURL" becomes "image_u_r_l"; the index
        // check keeps a leading capital from starting the name with one.
        if (index > 0 && Ascii::isUpper(key[index])) {
            column += '_';
        }
        column += Ascii::toLower(key[index]);
    }
    return column;
}

// Undoes columnNameForKey only for keys that start in lower case and hold no underscore:
// "DisplayName" gives "display_name", which comes back as "displayName". matchColumns compares the
// result with the declared keys, so a key outside that form would find no column.
std::string keyForColumnName(std::string_view column)
{
    std::string key;
    key.reserve(column.size());
    bool capitalizeNext = false;
    for (const char c : column) {
        if (c == '_') {
            capitalizeNext = true;
            continue;
        }
        key += capitalizeNext ? Ascii::toUpper(c) : c;
        capitalizeNext = false;
    }
    return key;
}

RecordLayout RecordLayout::make(
    std::string_view table, const std::vector<std::string_view>& keys, std::span<const std::string_view> primaryKey)
{
    RecordLayout layout;
    layout.table = std::string(table);
    for (const auto key : keys) {
        // A repeated key would list its column twice in the insert, and matchColumns would fill
        // only the first of the two fields.
        if (std::find(layout.keys.begin(), layout.keys.end(), key) != layout.keys.end()) {
            throw std::logic_error(
                "record of table " + layout.table + " declares the key " + std::string(key) + " twice");
        }
        layout.keys.emplace_back(key);
        layout.columns.push_back(columnNameForKey(key));
    }
    for (const auto key : primaryKey) {
        const auto found = std::find(layout.keys.begin(), layout.keys.end(), key);
        if (found == layout.keys.end()) {
            throw std::logic_error("record of table " + layout.table + " has no field for its key " + std::string(key));
        }
        // Stored as field indexes but in the primary key's own order, which may differ from the
        // order of the fields.
        layout.primaryKeyFields.push_back(static_cast<std::size_t>(found - layout.keys.begin()));
    }

    const std::string tableName = quotedName(table);
    std::vector<std::string> columnNames;
    std::vector<std::string> parameters;
    std::vector<std::string> assignments;
    std::vector<std::string> keyConditions;
    std::vector<std::string> keyLookups;
    for (std::size_t index = 0; index < layout.columns.size(); ++index) {
        columnNames.push_back(quotedName(layout.columns[index]));
        parameters.push_back(parameter(index));
        const bool isKey = std::find(layout.primaryKeyFields.begin(), layout.primaryKeyFields.end(), index)
            != layout.primaryKeyFields.end();
        if (!isKey) {
            assignments.push_back(quotedName(layout.columns[index]) + " = " + parameter(index));
        }
    }
    // The two lists differ in numbering. With fields a, b, c and the key (c, a), the update's
    // conditions are c = ?3 AND a = ?1, since it binds all fields, while select and delete use c =
    // ?1 AND a = ?2, since they bind only the key's values.
    for (std::size_t position = 0; position < layout.primaryKeyFields.size(); ++position) {
        const std::size_t index = layout.primaryKeyFields[position];
        keyConditions.push_back(quotedName(layout.columns[index]) + " = " + parameter(index));
        keyLookups.push_back(quotedName(layout.columns[index]) + " = " + parameter(position));
    }
    // A record made only of its key still needs an assignment for the update to find its row.
    if (assignments.empty()) {
        assignments = keyConditions;
    }
    layout.selectAllSql = "SELECT * FROM " + tableName;
    layout.selectByKeySql = layout.selectAllSql + " WHERE " + joined(keyLookups, " AND ");
    layout.insertSql
        = "INSERT INTO " + tableName + " (" + joined(columnNames, ", ") + ") VALUES (" + joined(parameters, ", ") + ")";
    layout.updateSql
        = "UPDATE " + tableName + " SET " + joined(assignments, ", ") + " WHERE " + joined(keyConditions, " AND ");
    layout.deleteSql = "DELETE FROM " + tableName + " WHERE " + joined(keyLookups, " AND ");
    return layout;
}

std::vector<int> RecordLayout::matchColumns(const Statement& statement) const
{
    std::vector<int> matches(keys.size(), -1);
    for (int column = 0; column < statement.columnCount(); ++column) {
        // Names are compared as keys, so a result column called either display_name or displayName
        // reaches the field displayName.
        const std::string key = keyForColumnName(statement.columnName(column));
        const auto found = std::find(keys.begin(), keys.end(), key);
        if (found != keys.end()) {
            int& match = matches[static_cast<std::size_t>(found - keys.begin())];
            // The first match wins: in a join that returns two columns named id, the later one is
            // ignored.
            if (match < 0) {
                match = column;
            }
        }
    }
    return matches;
}

namespace detail {

void bindValues(Statement& statement, const std::vector<DatabaseValue>& values)
{
    // Position 0 binds ?1, so values in field order suit the insert and update statements.
    for (std::size_t index = 0; index < values.size(); ++index) {
        bindValue(statement, static_cast<int>(index + 1), values[index]);
    }
}

// Expects one value per field in field order, not just the key's; those of the key are moved out
// and the rest dropped.
PrimaryKey keyOf(const RecordLayout& layout, std::vector<DatabaseValue> values)
{
    PrimaryKey key;
    for (const std::size_t index : layout.primaryKeyFields) {
        key.emplace_back(layout.columns[index], std::move(values[index]));
    }
    return key;
}

// Gives readable text for error messages, not SQL to run: an id of 12 and a name of x read as id =
// 12 AND name = 'x'.
std::string describeKey(const PrimaryKey& key)
{
    std::vector<std::string> parts;
    for (const auto& [column, value] : key) {
        std::string text;
        if (const auto* integer = std::get_if<std::int64_t>(&value)) {
            text = std::to_string(*integer);
        } else if (const auto* string = std::get_if<std::string>(&value)) {
            text = "'" + *string + "'";
        } else if (std::holds_alternative<std::nullptr_t>(value)) {
            text = "NULL";
        } else {
            // REAL and BLOB values are shown only as a question mark.
            text = "?";
        }
        parts.push_back(column + " = " + text);
    }
    return joined(parts, " AND ");
}

}  // namespace detail

}  // namespace corvane
