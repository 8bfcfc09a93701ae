/*
 * Maps C++ values to nlohmann::json and back through JsonCoding specialisations chosen by type at
 * compile time. The optional and vector forms call the coding of their element type, so nested
 * types compose, and the two member readers do the same for the fields of an object. Decoding
 * checks the JSON kind before it reads and throws JsonCodingError on a mismatch; a string or
 * number of the right kind that has no meaning for the type gives invalidValue for bytes, dates
 * and enumerations.
 */
#pragma once

#include "Coding/JsonCodingError.h"
#include "Coding/StoredForms.h"
#include "CoreModel/Bytes.h"
#include "CoreModel/EnumRawValues.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// How a value is written into and read from a JSON text stored in the database: bytes as
// base64, points in time as milliseconds since 1970, enumerations as their raw strings,
// absent optionals as null. Specialise it for a nested structure with its own object form.
template <class T>
struct JsonCoding;

// Holds when both directions exist with exactly these result types. The optional, vector and
// member templates require it, so a type without a coding is refused where it is used.
template <class T>
concept JsonCodable = requires(const T& value, const nlohmann::json& json)
{
    {
        JsonCoding<T>::encode(value)
        } -> std::same_as<nlohmann::json>;
    {
        JsonCoding<T>::decode(json)
        } -> std::same_as<T>;
};

template <>
struct JsonCoding<bool> {
    static nlohmann::json encode(bool value) { return value; }
    static bool decode(const nlohmann::json& json)
    {
        // Numbers are not taken as booleans, so 0 and 1 throw.
        if (!json.is_boolean()) {
            throw JsonCodingError(JsonCodingError::Reason::typeMismatch, "expected a boolean");
        }
        return json.get<bool>();
    }
};

template <>
struct JsonCoding<std::int64_t> {
    static nlohmann::json encode(std::int64_t value) { return value; }
    static std::int64_t decode(const nlohmann::json& json)
    {
        // nlohmann stores a parsed non-negative integer as unsigned, so this branch handles
        // ordinary positive numbers. It must come before the next test, because
        // is_number_integer() is true for unsigned values too and 2^63 or more would then wrap to
        // a negative number.
        if (json.is_number_unsigned()) {
            if (json.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return json.get<std::int64_t>();
            }
        } else if (json.is_number_integer()) {
            return json.get<std::int64_t>();
        } else if (json.is_number_float()) {
            // A float that holds a whole number in range reads as that number, as an INTEGER column does.
            const double value = json.get<double>();
            // 3.0 reads as 3, while 3.5 fails the trunc test and NaN fails it by being unequal to
            // itself. The upper bound is exclusive because 2^63 is one more than the largest
            // std::int64_t, whereas -2^63 fits exactly.
            if (value == std::trunc(value) && value >= -0x1p63 && value < 0x1p63) {
                return static_cast<std::int64_t>(value);
            }
        }
        throw JsonCodingError(JsonCodingError::Reason::typeMismatch, "expected a 64-bit integer");
    }
};

template <>
struct JsonCoding<double> {
    static nlohmann::json encode(double value)
    {
        // Without this check nlohmann would write infinity or NaN as null, and the number would be
        // lost without an error.
        if (!std::isfinite(value)) {
            throw JsonCodingError(JsonCodingError::Reason::nonFiniteNumber, "a non-finite number has no JSON form");
        }
        return value;
    }
    static double decode(const nlohmann::json& json)
    {
        if (!json.is_number()) {
            throw JsonCodingError(JsonCodingError::Reason::typeMismatch, "expected a number");
        }
        // Integers are accepted as well; beyond 2^53 they round to the nearest double.
        return json.get<double>();
    }
};

template <>
struct JsonCoding<std::string> {
    static nlohmann::json encode(const std::string& value) { return value; }
    static std::string decode(const nlohmann::json& json)
    {
        if (!json.is_string()) {
            throw JsonCodingError(JsonCodingError::Reason::typeMismatch, "expected a string");
        }
        return json.get<std::string>();
    }
};

template <>
struct JsonCoding<Bytes> {
    static nlohmann::json encode(const Bytes& value) { return StoredForms::base64Encoded(value); }
    static Bytes decode(const nlohmann::json& json)
    {
        // A value that is not a string already throws typeMismatch in the string coding, so
        // invalidValue below is left for text that is not base64.
        auto bytes = StoredForms::base64Decoded(JsonCoding<std::string>::decode(json));
        if (!bytes) {
            throw JsonCodingError(JsonCodingError::Reason::invalidValue, "expected base64 text");
        }
        return std::move(*bytes);
    }
};

template <>
struct JsonCoding<std::chrono::system_clock::time_point> {
    static nlohmann::json encode(std::chrono::system_clock::time_point value)
    {
        // Anything finer than a millisecond is cut off towards the past, so a decoded date can be
        // slightly earlier than the one encoded.
        return StoredForms::millisecondsSince1970(value);
    }
    static std::chrono::system_clock::time_point decode(const nlohmann::json& json)
    {
        std::optional<std::chrono::system_clock::time_point> date;
        // Negative counts, and counts built from a signed integer, take the exact integer path.
        // Unsigned and fractional ones go through double, where a count too large for std::int64_t
        // fails the range check instead of wrapping.
        if (json.is_number_integer() && !json.is_number_unsigned()) {
            date = StoredForms::dateFromMilliseconds(json.get<std::int64_t>());
        } else if (json.is_number()) {
            date = StoredForms::dateFromMilliseconds(json.get<double>());
        } else {
            throw JsonCodingError(JsonCodingError::Reason::typeMismatch, "expected milliseconds since 1970");
        }
        if (!date) {
            throw JsonCodingError(JsonCodingError::Reason::invalidValue, "date out of range");
        }
        return *date;
    }
};

// Covers the types that meet RawValueEnum, so such an enumeration needs no specialisation of its
// own.
template <RawValueEnum Enum>
struct JsonCoding<Enum> {
    static nlohmann::json encode(Enum value) { return std::string(toString(value)); }
    static Enum decode(const nlohmann::json& json)
    {
        const std::string text = JsonCoding<std::string>::decode(json);
        if (const auto value = enumFromString<Enum>(text)) {
            return *value;
        }
        // The message names the text and the enumeration, so an unknown stored value can be traced
        // from the error alone.
        throw JsonCodingError(JsonCodingError::Reason::invalidValue,
            "\"" + text + "\" is no " + std::string(enumTypeName<Enum>()) + " value");
    }
};

// Null is taken by the empty state, so in an optional of an optional an empty inner value reads
// back as an empty outer one.
template <JsonCodable T>
struct JsonCoding<std::optional<T>> {
    static nlohmann::json encode(const std::optional<T>& value)
    {
        return value ? JsonCoding<T>::encode(*value) : nlohmann::json(nullptr);
    }
    static std::optional<T> decode(const nlohmann::json& json)
    {
        if (json.is_null()) {
            return std::nullopt;
        }
        return JsonCoding<T>::decode(json);
    }
};

template <JsonCodable T>
struct JsonCoding<std::vector<T>> {
    static nlohmann::json encode(const std::vector<T>& values)
    {
        // Starting from array() makes an empty vector "[]"; a default-constructed json would be
        // null, which decode refuses.
        nlohmann::json array = nlohmann::json::array();
        for (const T& value : values) {
            array.push_back(JsonCoding<T>::encode(value));
        }
        return array;
    }
    static std::vector<T> decode(const nlohmann::json& json)
    {
        if (!json.is_array()) {
            throw JsonCodingError(JsonCodingError::Reason::typeMismatch, "expected an array");
        }
        std::vector<T> values;
        values.reserve(json.size());
        for (const auto& element : json) {
            // An element that fails to decode throws out of the loop, so the caller never gets a
            // partial list.
            values.push_back(JsonCoding<T>::decode(element));
        }
        return values;
    }
};

// For object forms: a member that must be present.
template <JsonCodable T>
T decodeJsonMember(const nlohmann::json& object, const std::string& name)
{
    // find() on a value that is not an object returns end(), so without this check the error would
    // wrongly say that the member is missing.
    if (!object.is_object()) {
        throw JsonCodingError(JsonCodingError::Reason::typeMismatch, "expected an object");
    }
    const auto member = object.find(name);
    if (member == object.end()) {
        throw JsonCodingError(JsonCodingError::Reason::missingMember, "missing member \"" + name + "\"");
    }
    // A member that is present but null goes to T's own coding: a std::string throws typeMismatch,
    // an optional reads as empty.
    return JsonCoding<T>::decode(*member);
}

// For object forms: a member that may be missing or null, either meaning absent.
template <JsonCodable T>
std::optional<T> decodeOptionalJsonMember(const nlohmann::json& object, const std::string& name)
{
    // Without this check an array or a number would read as an object whose member is absent.
    if (!object.is_object()) {
        throw JsonCodingError(JsonCodingError::Reason::typeMismatch, "expected an object");
    }
    const auto member = object.find(name);
    if (member == object.end()) {
        return std::nullopt;
    }
    // The optional's coding turns null into nothing; a value of another wrong kind still throws.
    return JsonCoding<std::optional<T>>::decode(*member);
}

}  // namespace corvane
