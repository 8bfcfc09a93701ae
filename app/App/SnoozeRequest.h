#pragma once

#include <cstdint>
#include <vector>

namespace corvane {

// A request to open the snooze picker for these messages; the ids are its identity.
struct SnoozeRequest {
    std::vector<std::int64_t> ids;

    friend bool operator==(const SnoozeRequest&, const SnoozeRequest&) = default;
};

}  // namespace corvane
