#pragma once

#include "Storage/MailStore.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace corvane {

// The automation the sync coordinator runs after each successful sync of an account (and when an
// inbox watch ends or falls back to an inbox sync), off the GUI thread: the screener on the new
// inbox mail first, then the rules on what the screener let through, then the follow-up check over
// every account's reminders. Each step is its own write; a failed step is logged and counts 0, and
// the next one still runs. The rules never go past the mail the screener has screened, so mail
// stored between the two steps waits for the next run.
//
// Copies share one record of the runs in progress: one run per account at a time. A run asked
// for while one of that account is going (from any thread) returns at once with nothing, and
// the running one goes round once more, so mail it was called for is not left waiting.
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

    // Test seam: called on the running thread between the screener and the rules.
    void setBetweenStepsForTesting(std::function<void(std::int64_t accountId)> call);

private:
    struct Runs {
        std::mutex mutex;
        // The accounts with a run going, and whether another was asked for meanwhile.
        std::map<std::int64_t, bool> again;
    };
    // True when this call is to do the account's run; false when one is going, which is told.
    bool begin(std::int64_t accountId) const;
    // False when the run is over; true when another was asked for meanwhile.
    bool goAgain(std::int64_t accountId) const;
    Result screenAndApplyRules(std::int64_t accountId) const noexcept;

    MailStore store_;
    std::shared_ptr<Runs> runs_ = std::make_shared<Runs>();
    std::function<void(std::int64_t)> betweenSteps_;
};

}  // namespace corvane
