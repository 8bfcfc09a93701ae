#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

// One address of a contact (table contact_address); unique in the table ignoring ASCII case.
struct ContactAddress {
    std::optional<std::int64_t> id;
    std::int64_t contactId = 0;
    std::string address;

    friend bool operator==(const ContactAddress&, const ContactAddress&) = default;
};

}  // namespace corvane
