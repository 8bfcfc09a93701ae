#pragma once

#include <stdexcept>
#include <string>

namespace corvane {

// A nested value that cannot be written as JSON or read back from it.
class JsonCodingError : public std::runtime_error {
public:
    enum class Reason {
        // Infinity or NaN: JSON has no form for them, so the write is refused.
        nonFiniteNumber,
        malformedText,
        invalidUtf8,
        typeMismatch,
        missingMember,
        // Well-formed but not a value of the field: an unknown enumeration text, bad base64,
        // a date out of range.
        invalidValue,
    };

    JsonCodingError(Reason reason, std::string detail);

    Reason reason() const noexcept { return reason_; }

private:
    Reason reason_;
};

}  // namespace corvane
