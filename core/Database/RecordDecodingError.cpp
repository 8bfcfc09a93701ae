/*
 * Builds the exception for a value that cannot be decoded, composing its text from the reason,
 * column and detail, which are also kept apart for callers to inspect.
 */
#include "Database/RecordDecodingError.h"

#include <utility>

namespace corvane {

namespace {

std::string_view describe(RecordDecodingError::Reason reason)
{
    switch (reason) {
    case RecordDecodingError::Reason::missingColumn:
        return "missing column";
    case RecordDecodingError::Reason::nullValue:
        return "NULL in a required field";
    case RecordDecodingError::Reason::typeMismatch:
        return "value of the wrong type";
    case RecordDecodingError::Reason::unknownEnumValue:
        return "unknown enumeration value";
    case RecordDecodingError::Reason::invalidDate:
        return "invalid date";
    case RecordDecodingError::Reason::invalidJson:
        return "invalid JSON";
    }
    // Reached only by a value outside the enumerators; without a default case, compilers can warn
    // about a reason that has no text.
    return "undecodable value";
}

std::string message(RecordDecodingError::Reason reason, const std::string& column, const std::string& detail)
{
    std::string text = "cannot read column \"" + column + "\": " + std::string(describe(reason));
    // An empty detail leaves out its colon too, so the text ends with the reason.
    if (!detail.empty()) {
        text += ": " + detail;
    }
    return text;
}

}  // namespace

// The base is initialised before the members, so the text is built before column and detail are
// moved from.
RecordDecodingError::RecordDecodingError(Reason reason, std::string column, std::string detail)
    : std::runtime_error(message(reason, column, detail))
    , reason_(reason)
    , column_(std::move(column))
    , detail_(std::move(detail))
{
}

}  // namespace corvane
