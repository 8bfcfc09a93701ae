/*
 * Turns stored SQLite values into C++ types by checking which alternative of the variant is held.
 * Numbers convert between INTEGER and REAL where the reader allows it, while text and blobs must
 * match exactly. The failures found here are thrown as RecordDecodingError with the column name
 * and a reason that tells a wrong storage type from content that cannot be read.
 */
#include "Database/ColumnCoding.h"

#include <cmath>

namespace corvane::ColumnForms {

namespace {

[[noreturn]] void throwMismatch(std::string_view column, std::string_view expected)
{
    throw RecordDecodingError(
        RecordDecodingError::Reason::typeMismatch, std::string(column), "expected " + std::string(expected));
}

}  // namespace

std::int64_t readInteger(const DatabaseValue& value, std::string_view column)
{
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        return *integer;
    }
    // A REAL that holds a whole number in range is that number; anything else would be
    // silently truncated.
    if (const auto* real = std::get_if<double>(&value)) {
        // The comparison with trunc() rejects 3.5, and also NaN, which equals nothing; the range
        // test rejects infinities. The upper bound is exclusive because 2^63 is one more than the
        // largest int64_t, and casting it would be undefined.
        if (*real == std::trunc(*real) && *real >= -0x1p63 && *real < 0x1p63) {
            return static_cast<std::int64_t>(*real);
        }
    }
    throwMismatch(column, "an integer");
}

double readReal(const DatabaseValue& value, std::string_view column)
{
    if (const auto* real = std::get_if<double>(&value)) {
        return *real;
    }
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        // Integers beyond 2^53 in magnitude may be rounded here, as a double has 53 bits of
        // precision.
        return static_cast<double>(*integer);
    }
    throwMismatch(column, "a number");
}

bool readFlag(const DatabaseValue& value, std::string_view column)
{
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        return *integer != 0;
    }
    if (const auto* real = std::get_if<double>(&value)) {
        // Compared without truncating, so 0.5 is true.
        return *real != 0;
    }
    throwMismatch(column, "a number");
}

std::string readText(const DatabaseValue& value, std::string_view column)
{
    if (const auto* text = std::get_if<std::string>(&value)) {
        return *text;
    }
    throwMismatch(column, "text");
}

Bytes readBlob(const DatabaseValue& value, std::string_view column)
{
    if (const auto* bytes = std::get_if<Bytes>(&value)) {
        return *bytes;
    }
    throwMismatch(column, "a blob");
}

std::chrono::system_clock::time_point readDate(const DatabaseValue& value, std::string_view column)
{
    std::optional<std::chrono::system_clock::time_point> date;
    if (const auto* text = std::get_if<std::string>(&value)) {
        date = StoredForms::parseDate(*text);
    } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        date = StoredForms::dateFromSeconds(*integer);
    } else if (const auto* real = std::get_if<double>(&value)) {
        date = StoredForms::dateFromSeconds(*real);
    } else {
        throwMismatch(column, "a date");
    }
    // The storage type was acceptable but its content gave no date, so the reason is invalidDate
    // rather than typeMismatch.
    if (!date) {
        throw RecordDecodingError(RecordDecodingError::Reason::invalidDate, std::string(column));
    }
    return *date;
}

nlohmann::json readJson(const DatabaseValue& value, std::string_view column)
{
    // Read outside the try, so a value that is not text keeps its typeMismatch reason, while a
    // JsonCodingError from parsing becomes invalidJson.
    const std::string text = readText(value, column);
    try {
        return StoredForms::readJson(text);
    } catch (const JsonCodingError& error) {
        throwInvalidJson(column, error);
    }
}

// With the text "ssl" and the enum name ServerSecurity, the detail reads: "ssl" is no
// ServerSecurity value.
void throwUnknownEnumValue(std::string_view column, std::string_view enumName, const std::string& text)
{
    throw RecordDecodingError(RecordDecodingError::Reason::unknownEnumValue, std::string(column),
        "\"" + text + "\" is no " + std::string(enumName) + " value");
}

void throwInvalidJson(std::string_view column, const JsonCodingError& error)
{
    throw RecordDecodingError(RecordDecodingError::Reason::invalidJson, std::string(column), error.what());
}

}  // namespace corvane::ColumnForms
