#pragma once

#include "Coding/JsonCoding.h"
#include "CoreModel/Bytes.h"
#include "CoreModel/EnumRawValues.h"
#include "Database/DatabaseValue.h"
#include "Database/RecordDecodingError.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace corvane {

// How a field's value is written into its column and read back. decode never sees NULL:
// decodeColumnValue handles it for optional and required fields alike.
template <class T>
struct ColumnCoding;

// Reading helpers for the column forms; each throws RecordDecodingError naming the column.
namespace ColumnForms {

std::int64_t readInteger(const DatabaseValue& value, std::string_view column);
// REAL or INTEGER.
double readReal(const DatabaseValue& value, std::string_view column);
// 0 is false, any other number is true.
bool readFlag(const DatabaseValue& value, std::string_view column);
std::string readText(const DatabaseValue& value, std::string_view column);
Bytes readBlob(const DatabaseValue& value, std::string_view column);
// Date text in any form StoredForms::parseDate accepts, or a number of seconds since 1970.
std::chrono::system_clock::time_point readDate(const DatabaseValue& value, std::string_view column);
// A TEXT value parsed as JSON.
nlohmann::json readJson(const DatabaseValue& value, std::string_view column);
[[noreturn]] void throwUnknownEnumValue(std::string_view column, std::string_view enumName, const std::string& text);
[[noreturn]] void throwInvalidJson(std::string_view column, const JsonCodingError& error);

}  // namespace ColumnForms

template <>
struct ColumnCoding<std::int64_t> {
    static DatabaseValue encode(std::int64_t value) { return value; }
    static std::int64_t decode(const DatabaseValue& value, std::string_view column)
    {
        return ColumnForms::readInteger(value, column);
    }
};

template <>
struct ColumnCoding<double> {
    // A non-finite REAL is a valid SQLite value; only JSON refuses it.
    static DatabaseValue encode(double value) { return value; }
    static double decode(const DatabaseValue& value, std::string_view column)
    {
        return ColumnForms::readReal(value, column);
    }
};

template <>
struct ColumnCoding<bool> {
    static DatabaseValue encode(bool value) { return std::int64_t{value ? 1 : 0}; }
    static bool decode(const DatabaseValue& value, std::string_view column)
    {
        return ColumnForms::readFlag(value, column);
    }
};

template <>
struct ColumnCoding<std::string> {
    static DatabaseValue encode(const std::string& value) { return value; }
    static std::string decode(const DatabaseValue& value, std::string_view column)
    {
        return ColumnForms::readText(value, column);
    }
};

template <>
struct ColumnCoding<Bytes> {
    static DatabaseValue encode(const Bytes& value) { return value; }
    static Bytes decode(const DatabaseValue& value, std::string_view column)
    {
        return ColumnForms::readBlob(value, column);
    }
};

template <>
struct ColumnCoding<std::chrono::system_clock::time_point> {
    static DatabaseValue encode(std::chrono::system_clock::time_point value) { return StoredForms::formatDate(value); }
    static std::chrono::system_clock::time_point decode(const DatabaseValue& value, std::string_view column)
    {
        return ColumnForms::readDate(value, column);
    }
};

template <RawValueEnum Enum>
struct ColumnCoding<Enum> {
    static DatabaseValue encode(Enum value) { return std::string(toString(value)); }
    static Enum decode(const DatabaseValue& value, std::string_view column)
    {
        const std::string text = ColumnForms::readText(value, column);
        if (const auto result = enumFromString<Enum>(text)) {
            return *result;
        }
        ColumnForms::throwUnknownEnumValue(column, enumTypeName<Enum>(), text);
    }
};

namespace detail {

template <class T>
inline constexpr bool isOptional = false;
template <class T>
inline constexpr bool isOptional<std::optional<T>> = true;

template <class T>
struct OptionalValue {
    using type = T;
};
template <class T>
struct OptionalValue<std::optional<T>> {
    using type = T;
};

}  // namespace detail

// Lists and nested structures: a JSON text.
template <class T>
requires(JsonCodable<T> && !RawValueEnum<T> && !detail::isOptional<T>) struct ColumnCoding<T> {
    static DatabaseValue encode(const T& value) { return StoredForms::writeJson(JsonCoding<T>::encode(value)); }
    static T decode(const DatabaseValue& value, std::string_view column)
    {
        const nlohmann::json json = ColumnForms::readJson(value, column);
        try {
            return JsonCoding<T>::decode(json);
        } catch (const JsonCodingError& error) {
            ColumnForms::throwInvalidJson(column, error);
        }
    }
};

template <class T>
concept ColumnCodable = requires(const typename detail::OptionalValue<T>::type& value, const DatabaseValue& stored)
{
    {
        ColumnCoding<typename detail::OptionalValue<T>::type>::encode(value)
        } -> std::same_as<DatabaseValue>;
    ColumnCoding<typename detail::OptionalValue<T>::type>::decode(stored, std::string_view());
};

// An absent optional is written as NULL.
template <ColumnCodable T>
DatabaseValue encodeColumnValue(const T& value)
{
    if constexpr (detail::isOptional<T>) {
        return value ? encodeColumnValue(*value) : DatabaseValue(nullptr);
    } else {
        return ColumnCoding<T>::encode(value);
    }
}

// NULL reads as absent for an optional field and fails a required one.
template <ColumnCodable T>
T decodeColumnValue(const DatabaseValue& value, std::string_view column)
{
    if constexpr (detail::isOptional<T>) {
        if (std::holds_alternative<std::nullptr_t>(value)) {
            return std::nullopt;
        }
        return decodeColumnValue<typename T::value_type>(value, column);
    } else {
        if (std::holds_alternative<std::nullptr_t>(value)) {
            throw RecordDecodingError(RecordDecodingError::Reason::nullValue, std::string(column));
        }
        return ColumnCoding<T>::decode(value, column);
    }
}

}  // namespace corvane
