#pragma once

#include <optional>
#include <string>

namespace corvane {

// An optional display name and an address, neither case-folded nor trimmed. An absent name
// differs from an empty one.
struct EmailAddress {
    std::optional<std::string> name;
    std::string address;

    friend bool operator==(const EmailAddress&, const EmailAddress&) = default;
};

}  // namespace corvane
