#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// A block that waits for the user to choose the folder the sender's mail goes to.
struct ScreenerBlockRequest {
    std::int64_t accountId = 0;
    // As the message stores it.
    std::string address;
    std::int64_t messageId = 0;

    // How the folder sheet recognises it: the account id in decimal, U+0001, the address.
    std::string id() const { return std::to_string(accountId) + '\x01' + address; }

    friend bool operator==(const ScreenerBlockRequest&, const ScreenerBlockRequest&) = default;
};

}  // namespace corvane
