#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace corvane {

// An unsubscribe waiting for the user's confirmation: by mail, or by opening the list's page.
struct UnsubscribeRequest {
    // Send an unsubscribe mail from the own address `from` to the list's address `to`.
    struct Mailto {
        std::string from;
        std::string to;
        friend bool operator==(const Mailto&, const Mailto&) = default;
    };
    // Open the list's unsubscribe page.
    struct Web {
        std::string url;
        friend bool operator==(const Web&, const Web&) = default;
    };
    using Kind = std::variant<Mailto, Web>;

    std::int64_t messageId = 0;
    // The list message's From address as stored.
    std::string sender;
    Kind kind;

    friend bool operator==(const UnsubscribeRequest&, const UnsubscribeRequest&) = default;
};

}  // namespace corvane
