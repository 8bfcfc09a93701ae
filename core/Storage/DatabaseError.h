#pragma once

#include <stdexcept>
#include <string>

namespace corvane {

// An SQLite failure, carried unchanged to the caller: the result code, the extended code
// and SQLite's own message, with the statement that failed when there was one.
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(int resultCode, int extendedResultCode, const std::string& message, std::string sql = {});

    int resultCode() const noexcept { return resultCode_; }
    int extendedResultCode() const noexcept { return extendedResultCode_; }
    const std::string& sql() const noexcept { return sql_; }

private:
    int resultCode_;
    int extendedResultCode_;
    std::string sql_;
};

}  // namespace corvane
