#pragma once

#include <cstdint>

namespace corvane {

// What the offline queue holds across every account, as the sidebar's footer counts it.
struct QueueSummary {
    // Pending or running entries of every account.
    std::int64_t waiting = 0;
    std::int64_t failedSends = 0;

    friend bool operator==(const QueueSummary&, const QueueSummary&) = default;
};

}  // namespace corvane
