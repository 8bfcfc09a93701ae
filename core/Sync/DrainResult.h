#pragma once

#include <cstdint>

namespace corvane {

// The outcome of draining one account's queue.
struct DrainResult {
    // Performed and removed from the queue.
    std::int64_t completed = 0;
    // Given up: deleted, or for a send left failed.
    std::int64_t dropped = 0;
    // Pending rows left behind.
    std::int64_t remaining = 0;
    // Stopped because an action failed for authentication.
    bool needsAuthentication = false;
    // Stopped early: cancelled, or an action failed transiently.
    bool interrupted = false;

    friend bool operator==(const DrainResult&, const DrainResult&) = default;
};

}  // namespace corvane
