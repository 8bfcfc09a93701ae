#pragma once

#include "Storage/MailStore.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>

namespace corvane {

// One pass of the application's wake loop: wakes the snoozes that are due, checks the follow-up
// reminders, and says how long to sleep until the next snooze or reminder is due. A failing step
// is logged and the pass goes on; it is tried again at the next pass, at most a minute later.
class WakePass {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    static constexpr std::chrono::seconds shortestSleep{1};
    static constexpr std::chrono::seconds longestSleep{60};

    struct Result {
        // The accounts of the woken messages, each once: their mark-unread actions wait in the queue.
        std::set<std::int64_t> accountsToWake;
        // The check surfaced a reminder or found one answered.
        bool followUpsChanged = false;
        std::chrono::system_clock::duration sleep = longestSleep;
    };

    // On the store's clock.
    static Result run(const MailStore& store) noexcept;

    // From `now` to `next`, at least shortestSleep and at most longestSleep; longestSleep when
    // nothing is pending.
    static std::chrono::system_clock::duration sleepUntil(std::optional<TimePoint> next, TimePoint now);
};

}  // namespace corvane
