#pragma once

#include "CoreModel/Account.h"
#include "Platform/Clock.h"
#include "Storage/MailStore.h"
#include "Sync/DrainResult.h"
#include "Sync/NetworkStatusSource.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <thread>
#include <vector>

namespace corvane {

class AccountSyncEngine;
class InboxWatching;

// The one scheduler that decides, per account, when its queued actions go to the server and when
// it is synchronised. One loop thread wakes when something is due, runs every due account on a
// thread of its own (drain the queue, start the inbox watcher where the engine has push, then sync
// when a sync is due) and waits for all of them before it sleeps again. It follows the network and
// does no server work while offline.
//
// Every public function may be called from any thread. The state sits behind one mutex that is
// never held across a call into the store, an engine or a callback. The callbacks run on the
// coordinator's threads; they must neither call stop() nor wait for the thread that calls it,
// since stop() joins the threads they run on.
class SyncCoordinator {
public:
    using TimePoint = Clock::TimePoint;

    // All values in seconds.
    struct Policy {
        // Next sync of a Gmail or Graph account after a success; the retry time after an
        // authentication failure and while the account has a stored problem.
        double pollInterval = 60;
        // Next sync of an IMAP or iCloud account after a success.
        double imapFullInterval = 300;
        // The inbox watcher's wait while offline or blocked, and the ceiling of its error backoff.
        double imapInboxFallback = 60;
        // A failed sync waits failureBase doubling per further failure, at most failureMax.
        double failureBase = 30;
        double failureMax = 900;

        // The wait after the `failures`th failure in a row (1, 2, …): failureBase doubled per
        // further failure, at most failureMax.
        double failureBackoff(std::int64_t failures) const;

        friend bool operator==(const Policy&, const Policy&) = default;
    };

    struct AccountState {
        // distantPast makes a sync due at once.
        TimePoint nextSync = Clock::distantPast;
        // Consecutive failed syncs since the last success, authentication failures included.
        std::int64_t failures = 0;
        // A run is in progress; no second one starts meanwhile.
        bool running = false;
        // Drain at the next pass even when no queued action is due by its start time.
        bool queueDue = false;
        // The account could not run (a stored problem, an authentication stop, no engine): nothing
        // of it is due before this time, so a waiting queue does not make the loop spin. Triggers
        // and the network's return lift it.
        std::optional<TimePoint> heldUntil;

        friend bool operator==(const AccountState&, const AccountState&) = default;
    };

    // What the status callback reports for an account.
    class Status {
    public:
        enum class Kind {
            // A sync failed for any reason but authentication; retryAt() is when it is tried again.
            retrying,
            // A sync finished successfully.
            idle,
            // A sync starts.
            syncing,
            // The network became unusable.
            offline,
            // A stored problem, or a drain or sync stopped on an authentication failure.
            needsAuthentication,
        };

        static Status retrying(TimePoint at) { return Status(Kind::retrying, at); }
        static Status idle() { return Status(Kind::idle, std::nullopt); }
        static Status syncing() { return Status(Kind::syncing, std::nullopt); }
        static Status offline() { return Status(Kind::offline, std::nullopt); }
        static Status needsAuthentication() { return Status(Kind::needsAuthentication, std::nullopt); }

        Kind kind() const noexcept { return kind_; }
        // Only for retrying.
        std::optional<TimePoint> retryAt() const noexcept { return retryAt_; }

        friend bool operator==(const Status&, const Status&) = default;

    private:
        Status(Kind kind, std::optional<TimePoint> retryAt)
            : kind_(kind)
            , retryAt_(retryAt)
        {
        }

        Kind kind_;
        std::optional<TimePoint> retryAt_;
    };

    // The account's engine, or nothing for an account without one. Called on the coordinator's
    // threads, possibly several at once; the same engine is expected for the same account.
    using EngineFactory = std::function<std::shared_ptr<AccountSyncEngine>(std::int64_t accountId)>;
    using StatusHandler = std::function<void(std::int64_t accountId, Status status)>;
    // Runs the automation on the account's new mail; true when it queued actions.
    using AfterSync = std::function<bool(std::int64_t accountId)>;

    // Nothing starts; isOnline() is true until the network says otherwise.
    SyncCoordinator(MailStore store, Policy policy, std::shared_ptr<const NetworkStatusSource> network,
        EngineFactory engineFor, StatusHandler onStatus, std::shared_ptr<const Clock> clock);
    // Stops and joins every thread first.
    ~SyncCoordinator();
    SyncCoordinator(const SyncCoordinator&) = delete;
    SyncCoordinator& operator=(const SyncCoordinator&) = delete;

    // Returns rows an interrupted program left running to pending, then follows the network and
    // starts the loop. Does nothing while the loop runs.
    void start();
    // Cancels the sleeping loop, the running passes, their engine calls and every watcher and joins
    // their threads; no callback runs once it has returned. An engine call returns as soon as it
    // sees its stop token.
    void stop();

    // Marks the queue of the account (of every known account without one) due and wakes the loop;
    // with `sync` also makes a sync due at once and resets the failure count.
    void trigger(std::optional<std::int64_t> accountId, bool sync);
    void setAfterSync(AfterSync hook);
    // Cancels the account's watcher and drops its state; a run in progress keeps none of its changes.
    void forget(std::int64_t accountId);
    // Called by the network thread; a value equal to the current one changes nothing. Going offline
    // reports offline for every known account; coming back makes every account due at once.
    void setOnline(bool online);
    bool isOnline() const;

    // Drains one account's queue at once; nothing when offline, when the account has a stored
    // problem or no engine, or when another drain of it kept it busy.
    std::optional<DrainResult> drainNow(std::int64_t accountId);
    // The account's inbox watcher, when it has none yet, the coordinator runs and the account has
    // an inbox.
    void startWatching(std::int64_t accountId, std::shared_ptr<InboxWatching> engine);

    std::optional<AccountState> state(std::int64_t accountId) const;
    bool isWatching(std::int64_t accountId) const;
    const Policy& policy() const noexcept { return policy_; }

    // The loop's steps, public so that tests can drive one pass at a time.

    // One pass: drops the state of paused and removed accounts, then, when online, runs every
    // due account on its own thread and returns when all of them have finished.
    void runDue(TimePoint now, std::stop_token stop = {});
    // Whether the drain would perform an action of the account now.
    bool hasReadyActions(std::int64_t accountId, TimePoint now) const;
    // One account: drain, watcher, then the sync when one is due.
    void run(const Account& account, TimePoint now, std::stop_token stop = {});
    // The only way the coordinator drains a queue: one drain of an account at a time. Waits up to
    // 60.1 s on the clock for another drain of the account to end, woken as soon as it does;
    // nothing when it did not, or when `stop` came first.
    std::optional<DrainResult> drainSerialized(
        std::int64_t accountId, AccountSyncEngine& engine, TimePoint now, std::stop_token stop = {});
    // When the loop will look again: the earliest due time of a known account, at the latest 30 s
    // from now, at the earliest 0.5 s from now; distantFuture while offline.
    TimePoint nextWake(TimePoint now) const;
    // Sleeps until nextWake(), a trigger, the network's return or `stop`.
    void sleepUntilNextWork(std::stop_token stop);

private:
    struct WatcherTask {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    void report(std::int64_t accountId, const Status& status) const;
    bool hasProblem(std::int64_t accountId) const;
    std::shared_ptr<AccountSyncEngine> engine(std::int64_t accountId) const;
    bool runAfterSync(std::int64_t accountId) const;
    // After a sync pass: the search index in one segment again once many writes split it.
    void mergeSearchIndex(std::stop_token stop);
    // Changes the account's state only while it still has one.
    template <class Change>
    void update(std::int64_t accountId, Change&& change);
    void finish(std::int64_t accountId);
    // Under mutex_: cancels the account's watcher and sets its thread aside to be joined later.
    void retireWatcher(std::int64_t accountId);
    void joinFinishedWatchers();
    // Per account, the earliest time its drain will have an action to perform.
    std::map<std::int64_t, TimePoint> queueDueTimes() const;
    void loop(std::stop_token stop);
    void followNetwork(std::stop_token stop);

    const MailStore store_;
    const Policy policy_;
    const std::shared_ptr<const NetworkStatusSource> network_;
    const EngineFactory engineFor_;
    const StatusHandler onStatus_;
    const std::shared_ptr<const Clock> clock_;

    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    std::map<std::int64_t, AccountState> states_;
    std::map<std::int64_t, WatcherTask> watchers_;
    // Cancelled watchers whose threads have not been joined yet.
    std::vector<WatcherTask> retired_;
    std::set<std::int64_t> draining_;
    // Notified when a drain ends, for the drains that wait for it.
    std::condition_variable_any drainEnded_;
    AfterSync afterSync_;
    std::atomic<bool> mergingSearchIndex_ = false;
    // Online without a network source; with one, offline from start() until its first state.
    bool isOnline_ = true;
    // The loop's sleep ends at once; set by triggers and the network's return, even mid-pass.
    bool wakeRequested_ = false;
    // Set by stop(): no new watcher starts.
    bool stopping_ = false;
    // Ended by stop(), for the drains that drainNow() runs on its caller's thread.
    std::stop_source lifetime_;

    // Held by start() and stop() across the whole of their work, never by the threads they join.
    std::mutex lifecycle_;
    std::jthread loop_;
    std::jthread networkTask_;
};

}  // namespace corvane
