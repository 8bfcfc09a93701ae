#pragma once

#include "Database/ColumnCoding.h"
#include "Database/Connection.h"
#include "Database/DatabaseValue.h"
#include "Database/RecordNotFound.h"
#include "Database/Statement.h"

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace corvane {

// One stored field: the key it is stored under and the member that holds it. The column is
// the key in snake case.
template <class Record, class Value>
struct RecordField {
    std::string_view key;
    Value Record::*member;
};

template <class Record, class Value>
constexpr RecordField<Record, Value> field(std::string_view key, Value Record::*member)
{
    return {key, member};
}

// Specialised once per record type with its databaseTableName, its fields (a tuple of
// RecordField, in stored-key order) and its family: derive from AutoIncrementedRecord (key
// `id`, filled in by insert) or from SnakeCaseRecord and name the primaryKey's keys.
template <class Record>
struct RecordMapping;

struct SnakeCaseRecord {
    static constexpr bool autoIncremented = false;
};

struct AutoIncrementedRecord {
    static constexpr bool autoIncremented = true;
    static constexpr std::array<std::string_view, 1> primaryKey{"id"};
};

template <class Record>
concept MappedRecord = std::default_initializable<Record> && requires
{
    {
        RecordMapping<Record>::databaseTableName
        } -> std::convertible_to<std::string_view>;
    {
        RecordMapping<Record>::autoIncremented
        } -> std::convertible_to<bool>;
    RecordMapping<Record>::primaryKey;
    RecordMapping<Record>::fields;
};

template <class Record>
concept AutoIncrementedMappedRecord
    = MappedRecord<Record> && RecordMapping<Record>::autoIncremented && std::same_as<decltype(Record::id),
        std::optional<std::int64_t>>;

template <MappedRecord Record>
inline constexpr std::string_view databaseTableName = RecordMapping<Record>::databaseTableName;

// "displayName" -> "display_name": an underscore before every upper-case ASCII letter but the
// first character, then all lower case.
std::string columnNameForKey(std::string_view key);
// The inverse: each underscore removed and the letter after it upper-cased.
std::string keyForColumnName(std::string_view column);

// What a record's declaration yields, derived once per record type.
struct RecordLayout {
    std::string table;
    // Per field, in declaration order.
    std::vector<std::string> keys;
    std::vector<std::string> columns;
    std::vector<std::size_t> primaryKeyFields;
    // Parameters are numbered by field (?1 is the first field), so one list of values binds
    // the insert and the update alike.
    std::string selectAllSql;
    std::string selectByKeySql;
    std::string insertSql;
    std::string updateSql;
    // Parameters are the primary key's values in order.
    std::string deleteSql;

    static RecordLayout make(std::string_view table, const std::vector<std::string_view>& keys,
        std::span<const std::string_view> primaryKey);

    // Per field, the first result column whose key is the field's key, or -1.
    std::vector<int> matchColumns(const Statement& statement) const;
};

// A record's key as (column, value) pairs in key order.
using PrimaryKey = std::vector<std::pair<std::string, DatabaseValue>>;

namespace detail {

template <MappedRecord Record>
constexpr std::size_t fieldCount = std::tuple_size_v<std::remove_cvref_t<decltype(RecordMapping<Record>::fields)>>;

template <MappedRecord Record>
const RecordLayout& layoutOf()
{
    static const RecordLayout layout = [] {
        std::vector<std::string_view> keys;
        std::apply([&](const auto&... fields) { (keys.push_back(fields.key), ...); }, RecordMapping<Record>::fields);
        return RecordLayout::make(RecordMapping<Record>::databaseTableName, keys, RecordMapping<Record>::primaryKey);
    }();
    return layout;
}

template <MappedRecord Record>
std::vector<DatabaseValue> encodeFields(const Record& record)
{
    std::vector<DatabaseValue> values;
    values.reserve(fieldCount<Record>);
    std::apply([&](const auto&... fields) { (values.push_back(encodeColumnValue(record.*(fields.member))), ...); },
        RecordMapping<Record>::fields);
    return values;
}

template <MappedRecord Record, std::size_t... Index>
Record decodeRow(const Statement& statement, const RecordLayout& layout, const std::vector<int>& columns,
    std::index_sequence<Index...>)
{
    Record record{};
    const auto decodeField = [&](std::size_t index, const auto& field) {
        using Value = std::remove_cvref_t<decltype(record.*(field.member))>;
        if (columns[index] < 0) {
            if constexpr (isOptional<Value>) {
                record.*(field.member) = std::nullopt;
                return;
            } else {
                throw RecordDecodingError(RecordDecodingError::Reason::missingColumn, layout.columns[index]);
            }
        }
        record.*(field.member)
            = decodeColumnValue<Value>(columnValue(statement, columns[index]), layout.columns[index]);
    };
    (decodeField(Index, std::get<Index>(RecordMapping<Record>::fields)), ...);
    return record;
}

template <MappedRecord Record>
std::vector<Record> readRows(Statement& statement, std::size_t limit)
{
    const RecordLayout& layout = layoutOf<Record>();
    const std::vector<int> columns = layout.matchColumns(statement);
    std::vector<Record> records;
    while (records.size() < limit && statement.step()) {
        records.push_back(
            decodeRow<Record>(statement, layout, columns, std::make_index_sequence<fieldCount<Record>>{}));
    }
    return records;
}

// Typed parameters take their stored form (a date as its text, a list as JSON); anything
// else goes to Statement::bind as it is.
template <class... Parameters>
void bindParameters(Statement& statement, const Parameters&... parameters)
{
    if constexpr (sizeof...(Parameters) > 0) {
        int index = 0;
        const auto bindOne = [&](const auto& parameter) {
            using Parameter = std::remove_cvref_t<decltype(parameter)>;
            ++index;
            if constexpr (ColumnCodable<Parameter>) {
                bindValue(statement, index, encodeColumnValue(parameter));
            } else {
                statement.bind(index, parameter);
            }
        };
        (bindOne(parameters), ...);
    }
}

void bindValues(Statement& statement, const std::vector<DatabaseValue>& values);
PrimaryKey keyOf(const RecordLayout& layout, std::vector<DatabaseValue> values);
std::string describeKey(const PrimaryKey& key);

// Runs the update; true when a row had the key.
template <MappedRecord Record>
bool updateRow(Connection& connection, const Record& record)
{
    Statement statement = connection.prepare(layoutOf<Record>().updateSql);
    bindValues(statement, encodeFields(record));
    statement.run();
    return connection.changes() > 0;
}

template <MappedRecord Record>
void insertRow(Connection& connection, const Record& record)
{
    Statement statement = connection.prepare(layoutOf<Record>().insertSql);
    bindValues(statement, encodeFields(record));
    statement.run();
}

}  // namespace detail

// The rows of an SQL query as records. Result columns are matched to fields by name; columns
// that match no field are ignored, a missing optional field reads as absent. Any row that
// cannot be read fails the whole fetch with RecordDecodingError.
template <MappedRecord Record, class... Parameters>
std::vector<Record> fetchAll(Connection& connection, std::string_view sql, const Parameters&... parameters)
{
    Statement statement = connection.prepare(sql);
    detail::bindParameters(statement, parameters...);
    return detail::readRows<Record>(statement, std::numeric_limits<std::size_t>::max());
}

// Every row of the record's table.
template <MappedRecord Record>
std::vector<Record> fetchAll(Connection& connection)
{
    return fetchAll<Record>(connection, detail::layoutOf<Record>().selectAllSql);
}

// As fetchAll, but a row that cannot be read fails only itself: `unreadable` gets its error and
// its key ("id = 12") and the rows after it are still read. For tables that other programs or
// older versions may have written with values of the wrong type.
template <MappedRecord Record, class Unreadable, class... Parameters>
requires std::invocable<Unreadable&, const RecordDecodingError&, const std::string&> std::vector<Record> fetchReadable(
    Connection& connection, Unreadable&& unreadable, std::string_view sql, const Parameters&... parameters)
{
    Statement statement = connection.prepare(sql);
    detail::bindParameters(statement, parameters...);
    const RecordLayout& layout = detail::layoutOf<Record>();
    const std::vector<int> columns = layout.matchColumns(statement);
    std::vector<Record> records;
    while (statement.step()) {
        try {
            records.push_back(detail::decodeRow<Record>(
                statement, layout, columns, std::make_index_sequence<detail::fieldCount<Record>>{}));
        } catch (const RecordDecodingError& error) {
            PrimaryKey key;
            for (const std::size_t index : layout.primaryKeyFields) {
                key.emplace_back(layout.columns[index],
                    columns[index] < 0 ? DatabaseValue(nullptr) : columnValue(statement, columns[index]));
            }
            unreadable(error, detail::describeKey(key));
        }
    }
    return records;
}

// The first row of an SQL query, or nothing when it has none.
template <MappedRecord Record, class... Parameters>
std::optional<Record> fetchOne(Connection& connection, std::string_view sql, const Parameters&... parameters)
{
    Statement statement = connection.prepare(sql);
    detail::bindParameters(statement, parameters...);
    auto records = detail::readRows<Record>(statement, 1);
    if (records.empty()) {
        return std::nullopt;
    }
    return std::move(records.front());
}

// The row whose primary key has these values, in key order.
template <MappedRecord Record, class... KeyValues>
requires(sizeof...(KeyValues) == RecordMapping<Record>::primaryKey.size()) std::optional<Record> fetchByKey(
    Connection& connection, const KeyValues&... key)
{
    return fetchOne<Record>(connection, detail::layoutOf<Record>().selectByKeySql, key...);
}

// The key's columns and values; nothing while an auto-incremented record has no id.
template <MappedRecord Record>
std::optional<PrimaryKey> primaryKey(const Record& record)
{
    if constexpr (AutoIncrementedMappedRecord<Record>) {
        if (!record.id) {
            return std::nullopt;
        }
    }
    return detail::keyOf(detail::layoutOf<Record>(), detail::encodeFields(record));
}

// One INSERT of every column with no conflict clause, so a violated constraint fails with
// SQLite's error and writes nothing. An absent id is written as NULL and then filled in
// from the new row id.
template <AutoIncrementedMappedRecord Record>
void insert(Connection& connection, Record& record)
{
    detail::insertRow(connection, record);
    if (!record.id) {
        record.id = connection.lastInsertRowId();
    }
}

template <MappedRecord Record>
requires(!AutoIncrementedMappedRecord<Record>) void insert(Connection& connection, const Record& record)
{
    detail::insertRow(connection, record);
}

// Writes every column of the row with the record's key; throws RecordNotFound when there is
// no such row or the record has no key yet.
template <MappedRecord Record>
void update(Connection& connection, const Record& record)
{
    const auto key = primaryKey(record);
    if (!key || !detail::updateRow(connection, record)) {
        throw RecordNotFound(std::string(databaseTableName<Record>), key ? detail::describeKey(*key) : std::string());
    }
}

// Update when a row has the key, insert otherwise; never fails for a missing row.
template <AutoIncrementedMappedRecord Record>
void save(Connection& connection, Record& record)
{
    if (record.id && detail::updateRow(connection, record)) {
        return;
    }
    insert(connection, record);
}

template <MappedRecord Record>
requires(!AutoIncrementedMappedRecord<Record>) void save(Connection& connection, const Record& record)
{
    if (!detail::updateRow(connection, record)) {
        insert(connection, record);
    }
}

// True when a row was deleted.
template <MappedRecord Record, class... KeyValues>
requires(sizeof...(KeyValues) == RecordMapping<Record>::primaryKey.size()) bool deleteByKey(
    Connection& connection, const KeyValues&... key)
{
    Statement statement = connection.prepare(detail::layoutOf<Record>().deleteSql);
    detail::bindParameters(statement, key...);
    statement.run();
    return connection.changes() > 0;
}

template <MappedRecord Record>
bool deleteOne(Connection& connection, const Record& record)
{
    const auto key = primaryKey(record);
    if (!key) {
        return false;
    }
    Statement statement = connection.prepare(detail::layoutOf<Record>().deleteSql);
    for (std::size_t index = 0; index < key->size(); ++index) {
        bindValue(statement, static_cast<int>(index + 1), (*key)[index].second);
    }
    statement.run();
    return connection.changes() > 0;
}

}  // namespace corvane
