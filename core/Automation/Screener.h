#pragma once

#include "CoreModel/ScreenerDecision.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

// The screener's records: it holds mail from first-time senders out of sight until the user
// approves or blocks each sender.
struct Screener {
    using Decision = ScreenerDecision;

    // One screened sender of an account with how many of its messages are held.
    struct Sender {
        std::int64_t accountId = 0;
        // Normalised (SenderAddress).
        std::string address;
        // The name seen with its first screened message; may be empty.
        std::string name;
        Decision decision = Decision::pending;
        std::chrono::system_clock::time_point firstSeen;
        std::int64_t waiting = 0;

        // The account id in decimal, U+0001, the address.
        std::string id() const { return std::to_string(accountId) + '\x01' + address; }

        friend bool operator==(const Sender&, const Sender&) = default;
    };

    struct Settings {
        bool enabled = false;
        // The folder blocked senders' mail goes to.
        std::optional<std::int64_t> blockedFolderId;

        friend bool operator==(const Settings&, const Settings&) = default;
    };
};

}  // namespace corvane
