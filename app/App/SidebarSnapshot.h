#pragma once

#include "CoreModel/AccountTree.h"
#include "CoreModel/QueueSummary.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace corvane {

class Connection;

// Everything the sidebar shows beside the mailbox selection, read together so that one commit
// costs one read and every value comes from the same committed state.
struct SidebarSnapshot {
    std::vector<AccountTree> accountTrees;
    std::int64_t unifiedUnreadCount = 0;
    QueueSummary queueSummary;
    std::int64_t snoozedCount = 0;
    // Scheduled sends at the time of the read.
    std::int64_t scheduledCount = 0;
    std::int64_t screenerPendingCount = 0;
    bool screenerInUse = false;
    std::int64_t flaggedCount = 0;

    // Inside the caller's read; the first failing read fails it.
    static SidebarSnapshot read(Connection& db, std::chrono::system_clock::time_point now);

    friend bool operator==(const SidebarSnapshot&, const SidebarSnapshot&) = default;
};

}  // namespace corvane
