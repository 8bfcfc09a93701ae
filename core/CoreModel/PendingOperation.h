#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

// The raw row of one queued action (table pending_op). The offline queue owns the meaning
// of op and payload; an account's rows run in ascending id order.
struct PendingOperation {
    std::optional<std::int64_t> id;
    std::int64_t accountId = 0;
    std::string op;
    // JSON text of the action.
    std::string payload;
    std::int64_t attempts = 0;
    std::optional<std::string> lastError;
    std::chrono::system_clock::time_point createdAt;

    friend bool operator==(const PendingOperation&, const PendingOperation&) = default;
};

}  // namespace corvane
