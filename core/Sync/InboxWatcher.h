#pragma once

#include "Platform/Clock.h"
#include "Storage/MailStore.h"
#include "Sync/SyncCoordinator.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>

namespace corvane {

class InboxWatching;

// Keeps one account's push connection on its inbox going: restarts the push when it ends, falls
// back to a one-off inbox sync when it fails, backs off while it keeps breaking, waits while the
// machine is offline or the account needs sign-in, and runs the after-sync hook after each end of
// the push and each fallback sync. The coordinator runs one per account on a thread of its own.
// The push itself never reconnects: every wait before the next attempt is decided here.
class InboxWatcher {
public:
    // What the watcher needs of its coordinator; each may be called from the watcher's thread.
    struct Links {
        std::function<bool()> isOnline;
        // Runs the after-sync hook when one is installed; true when it queued actions.
        std::function<bool(std::int64_t accountId)> afterSync;
        // Marks the account's queue due and wakes the coordinator's loop.
        std::function<void(std::int64_t accountId)> queueDue;
    };

    // A push that ends normally sooner than this after it started counts as broken: the server or
    // the connection drops it at once, and reconnecting every second would hammer the server.
    static constexpr std::chrono::seconds shortestHealthyWatch{10};

    InboxWatcher(std::int64_t accountId, std::shared_ptr<InboxWatching> engine, MailStore store,
        std::shared_ptr<const Clock> clock, const SyncCoordinator::Policy& policy, Links links);

    // The watcher's cycle, until `stop` is requested.
    void run(std::stop_token stop);

    // The wait after the `failures`th failed push in a row: 5 s more per failure, at most the
    // inbox fallback.
    static double failureWait(std::int64_t failures, const SyncCoordinator::Policy& policy);
    // The wait after the `shortEnds`th push in a row that ended too soon: the coordinator's sync
    // failure backoff.
    static double shortEndWait(std::int64_t shortEnds, const SyncCoordinator::Policy& policy);

private:
    bool isBlocked() const;
    void afterSync(std::stop_token stop) const;

    std::int64_t accountId_;
    std::shared_ptr<InboxWatching> engine_;
    MailStore store_;
    std::shared_ptr<const Clock> clock_;
    SyncCoordinator::Policy policy_;
    Links links_;
};

}  // namespace corvane
