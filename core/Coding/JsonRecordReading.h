#pragma once

#include "Coding/JsonCoding.h"
#include "Coding/JsonCodingError.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>
#include <vector>

// Reading the records of a REST API's JSON answers: a required member that is missing, null or
// of another type makes the whole answer unreadable; an optional one that is missing or null is
// absent, and one of another type is unreadable too; members a record does not name are ignored.
// A provider specialises JsonRecordReader for each of its records, in its own source file.
namespace corvane {

// How one JSON value reads as `T`; a value of another shape throws JsonCodingError. Text,
// Booleans and 64-bit integers read as JsonCoding reads them.
template <class T>
struct JsonRecordReader {
    static T read(const nlohmann::json& value) { return JsonCoding<T>::decode(value); }
};

template <class T>
struct JsonRecordReader<std::vector<T>> {
    static std::vector<T> read(const nlohmann::json& value)
    {
        if (!value.is_array()) {
            throw JsonCodingError(JsonCodingError::Reason::typeMismatch, "expected an array");
        }
        std::vector<T> elements;
        elements.reserve(value.size());
        for (const nlohmann::json& element : value) {
            elements.push_back(JsonRecordReader<T>::read(element));
        }
        return elements;
    }
};

namespace JsonRecords {

inline const nlohmann::json& object(const nlohmann::json& value)
{
    if (!value.is_object()) {
        throw JsonCodingError(JsonCodingError::Reason::typeMismatch, "expected an object");
    }
    return value;
}

template <class T>
T required(const nlohmann::json& from, const char* key)
{
    const auto member = from.find(key);
    if (member == from.end()) {
        throw JsonCodingError(JsonCodingError::Reason::missingMember, key);
    }
    return JsonRecordReader<T>::read(*member);
}

template <class T>
std::optional<T> optional(const nlohmann::json& from, const char* key)
{
    const auto member = from.find(key);
    if (member == from.end() || member->is_null()) {
        return std::nullopt;
    }
    return JsonRecordReader<T>::read(*member);
}

// The body read as `Record`; nothing when it is not JSON or not that record. `keep`, when given,
// decides while the body is parsed which values stay (nlohmann's parser callback), so that what a
// record leaves out never builds up in memory.
template <class Record>
std::optional<Record> read(std::string_view body, const nlohmann::json::parser_callback_t& keep = nullptr)
{
    const nlohmann::json value = nlohmann::json::parse(body, keep, false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    try {
        return JsonRecordReader<Record>::read(value);
    } catch (const JsonCodingError&) {
        return std::nullopt;
    }
}

}  // namespace JsonRecords

}  // namespace corvane
