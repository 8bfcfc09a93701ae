#pragma once

#include <cstdint>

namespace corvane {

// The outcome of one sync pass, for callers that report on it; the coordinator ignores it.
struct SyncResult {
    // A full resynchronisation rather than an incremental one.
    bool full = false;
    // Messages inserted or changed locally.
    std::int64_t updated = 0;
    // Local messages removed.
    std::int64_t deleted = 0;

    friend bool operator==(const SyncResult&, const SyncResult&) = default;
};

}  // namespace corvane
