#pragma once

#include <stdexcept>
#include <string>

namespace corvane {

// An update found no row with the record's primary key (or the record has no key yet).
class RecordNotFound : public std::runtime_error {
public:
    RecordNotFound(std::string table, std::string key);

    const std::string& table() const noexcept { return table_; }
    // The key as "column = value" pairs, or empty when the record had none.
    const std::string& key() const noexcept { return key_; }

private:
    std::string table_;
    std::string key_;
};

}  // namespace corvane
