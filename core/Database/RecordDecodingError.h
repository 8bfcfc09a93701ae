#pragma once

#include <stdexcept>
#include <string>

namespace corvane {

// A row that cannot be read as its record. The whole fetch fails with it; no partial result
// is returned.
class RecordDecodingError : public std::runtime_error {
public:
    enum class Reason {
        missingColumn,
        nullValue,
        // The column's SQLite value has the wrong storage class for the field.
        typeMismatch,
        unknownEnumValue,
        invalidDate,
        invalidJson,
    };

    RecordDecodingError(Reason reason, std::string column, std::string detail = {});

    Reason reason() const noexcept { return reason_; }
    const std::string& column() const noexcept { return column_; }
    const std::string& detail() const noexcept { return detail_; }

private:
    Reason reason_;
    std::string column_;
    std::string detail_;
};

}  // namespace corvane
