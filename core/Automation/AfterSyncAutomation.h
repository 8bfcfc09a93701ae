#pragma once

#include "Storage/MailStore.h"

#include <cstdint>

namespace corvane {

// The automation the sync coordinator runs after each successful sync of an account (and when an
// inbox watch ends or falls back to an inbox sync), off the GUI thread: the screener on the new
// inbox mail first, then the rules on what the screener let through, then the follow-up check over
// every account's reminders. Each step is its own write;
// a failed step is logged and counts 0, and the next one still runs.
class AfterSyncAutomation {
public:
    struct Result {
        // Moves of blocked senders' mail the screener queued.
        std::int64_t screenedMoves = 0;
        // Queue rows the rules added.
        std::int64_t ruleActions = 0;

        // The coordinator drains the account's queue again when the run queued anything.
        bool queuedActions() const { return screenedMoves + ruleActions > 0; }

        friend bool operator==(const Result&, const Result&) = default;
    };

    explicit AfterSyncAutomation(MailStore store);

    // Stamped with the store's clock. Never throws.
    Result run(std::int64_t accountId) const noexcept;

private:
    MailStore store_;
};

}  // namespace corvane
