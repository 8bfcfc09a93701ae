#pragma once

#include "Queue/MailAction.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace corvane {

class Connection;

// The queue rows that drafts and sends write themselves, inside the caller's write: pending,
// with no message, not applied to local messages and not coalesced, unlike an enqueue.
struct DraftQueueRows {
    // Runs as soon as the account's queue drains when `notBefore` is absent. Returns the row id.
    static std::int64_t insert(Connection& db, std::int64_t accountId, const MailAction& action,
        std::chrono::system_clock::time_point now,
        std::optional<std::chrono::system_clock::time_point> notBefore = std::nullopt);
};

}  // namespace corvane
