/*
 * Keeps the accounts in step with their servers from one loop thread: a pass reads accounts and
 * queue from the store, starts a thread per due account, waits for them, and then sleeps until the
 * next due time or a wake. A run drains the queued actions before it syncs, and records in states_
 * when the account is due again. Network changes, triggers and inbox watchers act from other
 * threads by changing that state under mutex_ and waking the loop. The lock is released before the
 * store, an engine or a callback is called, since those may be slow or call back in.
 */
#include "Sync/SyncCoordinator.h"

#include "CoreModel/MailboxRole.h"
#include "Ingestion/Ingestion.h"
#include "Platform/Log.h"
#include "Providers/AccountSyncEngine.h"
#include "Providers/InboxWatching.h"
#include "Queue/QueueStore.h"
#include "Storage/SearchIndexMerge.h"
#include "Sync/ActionFailure.h"
#include "Sync/ActionRunner.h"
#include "Sync/InboxWatcher.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace corvane {

namespace {

// Caps the loop's sleep while online, so that an account or queue row stored without a trigger is
// still found by a later pass.
constexpr auto longestSleep = std::chrono::seconds(30);
// Keeps the loop from spinning when something is due at once but a pass cannot clear it; a wake
// request cuts through it.
constexpr auto shortestSleep = std::chrono::milliseconds(500);
// How long a drain waits for another drain of its account to end before it skips the pass:
// about a minute.
constexpr auto drainWaitLimit = std::chrono::milliseconds(60'100);

// For a catch block: what was caught, as the log shows it.
std::string caught()
{
    return Log::describe(std::current_exception());
}

bool usesFullInterval(AccountKind kind)
{
    return kind == AccountKind::imap || kind == AccountKind::icloud;
}

// The earliest time at which the drain performs one of these rows, by the drain's own rule: a
// row it would hold back must not make the loop wake for it.
std::optional<Clock::TimePoint> earliestDue(const std::vector<QueuedAction>& rows)
{
    std::optional<Clock::TimePoint> earliest;
    for (const auto& ready : ActionRunner::readyTimes(rows)) {
        // A row without a time is held back and does not count: times of none, 12:05 and 12:01
        // give 12:01.
        if (ready) {
            earliest = earliest ? std::min(*earliest, *ready) : *ready;
        }
    }
    return earliest;
}

}  // namespace

double SyncCoordinator::Policy::failureBackoff(std::int64_t failures) const
{
    // With a base of 30 and a maximum of 200, failures 1 to 4 give 30, 60, 120 and 200 s; 0
    // failures count as 1.
    const double exponent = static_cast<double>(std::max<std::int64_t>(failures - 1, 0));
    return std::min(failureBase * std::pow(2.0, exponent), failureMax);
}

SyncCoordinator::SyncCoordinator(MailStore store, Policy policy, std::shared_ptr<const NetworkStatusSource> network,
    EngineFactory engineFor, StatusHandler onStatus, std::shared_ptr<const Clock> clock)
    : store_(std::move(store))
    , policy_(policy)
    , network_(std::move(network))
    , engineFor_(std::move(engineFor))
    , onStatus_(std::move(onStatus))
    , clock_(std::move(clock))
{
}

SyncCoordinator::~SyncCoordinator()
{
    stop();
}

void SyncCoordinator::start()
{
    // Held through the whole of start() and stop(), so the two cannot interleave; loop_ is
    // joinable until stop() has joined it, which makes a second start() do nothing.
    std::lock_guard lifecycle(lifecycle_);
    if (loop_.joinable()) {
        return;
    }
    {
        std::lock_guard guard(mutex_);
        stopping_ = false;
        // A stop source cannot be reset after a stop request, so a restart needs a new one for the
        // tokens drainNow() takes from it.
        lifetime_ = std::stop_source();
        // Offline until the network's first state arrives: a pass before it would call the engines
        // of a machine that may have no network.
        if (network_) {
            isOnline_ = false;
        }
    }
    try {
        // Done before the loop thread exists, so that an action the loop is performing cannot be
        // mistaken for an interrupted one.
        QueueStore(store_).recoverInterruptedActions();
    } catch (const std::exception& error) {
        // The rows stay running until the next start; nothing else depends on them.
        Log::error(Log::Category::sync, std::string("Kunde inte återställa avbrutna åtgärder: ") + error.what());
    }
    if (network_) {
        networkTask_ = std::jthread([this](std::stop_token stop) { followNetwork(stop); });
    }
    loop_ = std::jthread([this](std::stop_token stop) { loop(stop); });
}

// Asks the loop, the network task and the watchers to end and waits for them. It must not be
// called from the status handler or the after-sync hook while they run on one of those threads or
// on a run's thread, which would then wait for itself.
void SyncCoordinator::stop()
{
    std::lock_guard lifecycle(lifecycle_);
    // The watchers are moved out under the lock but joined without it: a watcher may need mutex_
    // for isOnline() or trigger() before it can end.
    std::vector<WatcherTask> watchers;
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
        lifetime_.request_stop();
        for (auto& [accountId, watcher] : watchers_) {
            watcher.thread.request_stop();
            watchers.push_back(std::move(watcher));
        }
        watchers_.clear();
        for (auto& watcher : retired_) {
            watchers.push_back(std::move(watcher));
        }
        retired_.clear();
    }
    // The stop requests wake the sleeper and the stream's wait themselves.
    loop_.request_stop();
    networkTask_.request_stop();
    if (loop_.joinable()) {
        loop_.join();
    }
    if (networkTask_.joinable()) {
        networkTask_.join();
    }
    for (auto& watcher : watchers) {
        if (watcher.thread.joinable()) {
            watcher.thread.join();
        }
    }
    loop_ = std::jthread();
    networkTask_ = std::jthread();
}

// Without an account id this reaches the accounts already in states_; with one it makes a missing
// state, which the next pass drops again if the account is gone or paused. Without sync just the
// queue is marked due and nextSync stays as it was.
void SyncCoordinator::trigger(std::optional<std::int64_t> accountId, bool sync)
{
    {
        std::lock_guard guard(mutex_);
        std::vector<std::int64_t> accounts;
        if (accountId) {
            accounts.push_back(*accountId);
        } else {
            for (const auto& [id, state] : states_) {
                accounts.push_back(id);
            }
        }
        for (std::int64_t id : accounts) {
            AccountState& state = states_[id];
            state.queueDue = true;
            state.heldUntil.reset();
            if (sync) {
                state.nextSync = Clock::distantPast;
                state.failures = 0;
            }
        }
        // Remembered for a loop that is in the middle of a pass and not waiting: its next sleep
        // then ends at once.
        wakeRequested_ = true;
    }
    wake_.notify_all();
}

void SyncCoordinator::setAfterSync(AfterSync hook)
{
    std::lock_guard guard(mutex_);
    afterSync_ = std::move(hook);
}

// The watcher is asked to stop but not waited for. A run under way also goes on; its later updates
// find no state and change nothing.
void SyncCoordinator::forget(std::int64_t accountId)
{
    std::lock_guard guard(mutex_);
    retireWatcher(accountId);
    states_.erase(accountId);
}

// A repeated state is ignored. Coming online clears failures and holds so that the known accounts
// are due at once; going offline leaves the states and running syncs alone and just reports.
void SyncCoordinator::setOnline(bool online)
{
    std::vector<std::int64_t> known;
    {
        std::lock_guard guard(mutex_);
        if (online == isOnline_) {
            return;
        }
        isOnline_ = online;
        if (online) {
            for (auto& [id, state] : states_) {
                state.nextSync = Clock::distantPast;
                state.failures = 0;
                state.queueDue = true;
                state.heldUntil.reset();
            }
            wakeRequested_ = true;
        } else {
            for (const auto& [id, state] : states_) {
                known.push_back(id);
            }
        }
    }
    if (online) {
        wake_.notify_all();
        return;
    }
    for (std::int64_t id : known) {
        report(id, Status::offline());
    }
}

bool SyncCoordinator::isOnline() const
{
    std::lock_guard guard(mutex_);
    return isOnline_;
}

// Drains on the caller's thread and can first block for up to drainWaitLimit behind another drain
// of the account. Nothing is returned when offline, when a problem is stored, without an engine,
// or when that wait fails.
std::optional<DrainResult> SyncCoordinator::drainNow(std::int64_t accountId)
{
    std::stop_token stop;
    {
        std::lock_guard guard(mutex_);
        if (!isOnline_) {
            return std::nullopt;
        }
        stop = lifetime_.get_token();
    }
    if (hasProblem(accountId)) {
        return std::nullopt;
    }
    const auto engine = this->engine(accountId);
    if (!engine) {
        return std::nullopt;
    }
    return drainSerialized(accountId, *engine, clock_->now(), stop);
}

void SyncCoordinator::startWatching(std::int64_t accountId, std::shared_ptr<InboxWatching> engine)
{
    if (!engine) {
        return;
    }
    {
        std::lock_guard guard(mutex_);
        if (stopping_ || watchers_.contains(accountId)) {
            return;
        }
    }
    // Without an inbox row the account has never been synced; its first sync makes one.
    bool hasInbox = false;
    try {
        hasInbox = Ingestion(store_).mailbox(accountId, MailboxRole::inbox).has_value();
    } catch (const std::exception& error) {
        Log::error(
            Log::Category::sync, "Kunde inte läsa inkorgen för " + Log::accountText(accountId) + ": " + error.what());
    }
    if (!hasInbox) {
        return;
    }

    InboxWatcher::Links links{
        .isOnline = [this] { return isOnline(); },
        .afterSync = [this](std::int64_t id) { return runAfterSync(id); },
        .queueDue = [this](std::int64_t id) { trigger(id, false); },
    };
    auto watcher = std::make_shared<InboxWatcher>(accountId, std::move(engine), store_, clock_, policy_, links);
    // Set as the thread's last step, so joinFinishedWatchers() can tell which retired threads can
    // be joined without a long wait.
    auto finished = std::make_shared<std::atomic<bool>>(false);

    std::lock_guard guard(mutex_);
    // Checked again because the lock was free during the store read: another thread may have added
    // a watcher, or stop() may have collected them already, and one added now would not be joined
    // by it.
    if (stopping_ || watchers_.contains(accountId)) {
        return;
    }
    // The coordinator joins every watcher before it goes, so the watcher may call back into it.
    watchers_.emplace(accountId,
        WatcherTask{
            .thread = std::jthread([watcher, finished, accountId](std::stop_token stop) {
                try {
                    watcher->run(stop);
                } catch (...) {
                    Log::error(Log::Category::sync,
                        "Bevakningen av inkorgen för " + Log::accountText(accountId)
                            + " avbröts av ett fel: " + caught());
                }
                finished->store(true);
            }),
            .finished = finished,
        });
}

std::optional<SyncCoordinator::AccountState> SyncCoordinator::state(std::int64_t accountId) const
{
    std::lock_guard guard(mutex_);
    const auto found = states_.find(accountId);
    if (found == states_.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool SyncCoordinator::isWatching(std::int64_t accountId) const
{
    std::lock_guard guard(mutex_);
    return watchers_.contains(accountId);
}

void SyncCoordinator::runDue(TimePoint now, std::stop_token stop)
{
    joinFinishedWatchers();

    std::vector<Account> accounts;
    try {
        for (Account& account : Ingestion(store_).allAccounts()) {
            // Paused accounts are left out of the list, so their state and watcher are dropped
            // below just like a deleted account's.
            if (account.id && account.status != AccountStatus::paused) {
                accounts.push_back(std::move(account));
            }
        }
    } catch (const std::exception& error) {
        Log::error(Log::Category::sync, std::string("Kunde inte läsa kontona: ") + error.what());
        accounts.clear();
    }
    const auto queueDue = queueDueTimes();

    std::vector<Account> due;
    {
        std::lock_guard guard(mutex_);
        std::set<std::int64_t> kept;
        for (const Account& account : accounts) {
            kept.insert(*account.id);
        }
        for (auto it = states_.begin(); it != states_.end();) {
            if (kept.contains(it->first)) {
                ++it;
                continue;
            }
            retireWatcher(it->first);
            it = states_.erase(it);
        }
        // Ids are collected first, since retireWatcher() erases from the map being walked. Such a
        // watcher can exist without a state when forget() ran just after a run had checked for it.
        std::vector<std::int64_t> strayWatchers;
        for (const auto& [id, watcher] : watchers_) {
            if (!kept.contains(id)) {
                strayWatchers.push_back(id);
            }
        }
        for (std::int64_t id : strayWatchers) {
            retireWatcher(id);
        }
        if (!isOnline_) {
            return;
        }

        for (const Account& account : accounts) {
            const std::int64_t id = *account.id;
            auto [found, isNew] = states_.try_emplace(id);
            AccountState& state = found->second;
            if (isNew) {
                state.queueDue = true;
            }
            if (state.running) {
                continue;
            }
            // A hold wins over both a due queue and a due sync: held until 12:05, the account is
            // skipped at 12:04 and judged as usual at 12:05.
            if (state.heldUntil) {
                if (now < *state.heldUntil) {
                    continue;
                }
                state.heldUntil.reset();
            }
            const auto actionsDue = queueDue.find(id);
            const bool ready = state.queueDue || (actionsDue != queueDue.end() && actionsDue->second <= now);
            if (ready || state.nextSync <= now) {
                // Set under the lock before the thread starts, so an overlapping pass leaves the
                // account alone.
                state.running = true;
                due.push_back(account);
            }
        }
    }

    std::vector<std::jthread> runs;
    runs.reserve(due.size());
    for (const Account& account : due) {
        runs.emplace_back([this, account, now, stop] {
            try {
                run(account, now, stop);
            } catch (...) {
                // A callback threw; the account runs again at its next due time.
                Log::error(Log::Category::sync,
                    "Körningen av " + Log::accountText(*account.id) + " avbröts av ett fel: " + caught());
                finish(*account.id);
            }
        });
    }
    // The threads join as they go out of scope: the pass ends when every run has.
}

bool SyncCoordinator::hasReadyActions(std::int64_t accountId, TimePoint now) const
{
    try {
        const auto due = earliestDue(QueueStore(store_).queuedActions(accountId));
        return due && *due <= now;
    } catch (const std::exception& error) {
        Log::error(Log::Category::sync, "Kunde inte läsa kön för " + Log::accountText(accountId) + ": " + error.what());
        return false;
    }
}

// One run goes through fixed steps: stored problem, engine, drain, watcher, sync, hook, next due
// time. An early exit still has to clear running, by update() or finish(), or the account would be
// skipped in later passes.
void SyncCoordinator::run(const Account& account, TimePoint now, std::stop_token stop)
{
    const std::int64_t id = *account.id;

    // While a problem is stored nothing reaches the server; the engine that stored it clears it
    // when sign-in succeeds again.
    if (hasProblem(id)) {
        // Moving nextSync alone would not do: the hold also keeps due queue rows from starting a
        // run before the poll interval has passed.
        update(id, [&](AccountState& state) {
            state.nextSync = Clock::after(now, policy_.pollInterval);
            state.heldUntil = state.nextSync;
            state.running = false;
        });
        report(id, Status::needsAuthentication());
        return;
    }

    const auto engine = this->engine(id);
    if (!engine) {
        update(id, [&](AccountState& state) {
            state.heldUntil = Clock::after(now, policy_.pollInterval);
            state.running = false;
        });
        return;
    }

    bool syncDue = true;
    // queueDue is cleared before the drain, not after, so a trigger that arrives while it runs
    // sets it again and the next pass sees it.
    update(id, [&](AccountState& state) {
        syncDue = state.nextSync <= now;
        state.queueDue = false;
    });

    const auto drained = drainSerialized(id, *engine, now, stop);
    // Another drain kept the account too long, or a stop came. nextSync is untouched, so a due
    // sync stays due for the next pass.
    if (!drained) {
        finish(id);
        return;
    }
    if (drained->needsAuthentication) {
        update(id, [&](AccountState& state) {
            state.heldUntil = Clock::after(now, policy_.pollInterval);
            state.running = false;
        });
        report(id, Status::needsAuthentication());
        return;
    }

    const auto watching = std::dynamic_pointer_cast<InboxWatching>(engine);
    // A run that forget() overtook starts no watcher for the forgotten account.
    const auto watchIfKnown = [&] {
        if (watching && state(id)) {
            startWatching(id, watching);
        }
    };
    watchIfKnown();

    if (!syncDue || stop.stop_requested()) {
        finish(id);
        return;
    }

    report(id, Status::syncing());
    std::exception_ptr failure;
    try {
        engine->sync(stop);
    } catch (const std::exception&) {
        failure = std::current_exception();
    }

    if (!failure) {
        // The trigger marks the queue alone, so the actions the hook queued are drained in the
        // next pass without asking for another sync.
        if (!stop.stop_requested() && runAfterSync(id)) {
            trigger(id, false);
        }
        // The first sync of a new account makes its inbox row, which the watcher waits for.
        watchIfKnown();
        const double interval = usesFullInterval(account.kind) ? policy_.imapFullInterval : policy_.pollInterval;
        // Counted from the end of the sync: a pass begun at 12:00 whose sync ends at 12:02 is due
        // at 12:07 with an interval of 300 s.
        const TimePoint next = Clock::after(clock_->now(), interval);
        update(id, [&](AccountState& state) {
            state.failures = 0;
            state.nextSync = next;
            state.running = false;
        });
        report(id, Status::idle());
        mergeSearchIndex(stop);
        return;
    }

    // A sync cut short by stop() failed at nothing; the next start syncs afresh.
    if (stop.stop_requested()) {
        finish(id);
        return;
    }
    const bool authentication = ActionFailure::classify(failure) == ActionFailure::Kind::authentication;
    Log::info(Log::Category::sync,
        "Synkroniseringen av " + Log::accountText(id) + " misslyckades: " + ActionFailure::code(failure));
    const TimePoint current = clock_->now();
    const auto retryTime = [&](std::int64_t failures) {
        // A refused sign-in waits the fixed poll interval; other failures wait longer the more
        // there are in a row, up to the policy's maximum.
        if (authentication) {
            return Clock::after(current, policy_.pollInterval);
        }
        return Clock::after(current, policy_.failureBackoff(failures));
    };
    // Counted from 0 when forget() removed the state meanwhile.
    TimePoint next = retryTime(1);
    update(id, [&](AccountState& state) {
        state.failures += 1;
        next = retryTime(state.failures);
        state.nextSync = next;
        state.running = false;
    });
    report(id, authentication ? Status::needsAuthentication() : Status::retrying(next));
}

std::optional<DrainResult> SyncCoordinator::drainSerialized(
    std::int64_t accountId, AccountSyncEngine& engine, TimePoint now, std::stop_token stop)
{
    const TimePoint deadline = clock_->now() + std::chrono::duration_cast<Clock::Duration>(drainWaitLimit);
    {
        // The check and the insert share one hold of the lock, so two threads cannot both claim
        // the account; drains of different accounts can run side by side.
        std::unique_lock lock(mutex_);
        // Woken by the end of the other drain or by stop; a stopped coordinator gives up at once.
        const auto free = [&] { return !draining_.contains(accountId); };
        if (!free() && !clock_->waitUntil(lock, drainEnded_, stop, deadline, free)) {
            return std::nullopt;
        }
        draining_.insert(accountId);
    }

    // Its destructor gives the account back even when the drain throws. notify_all is needed
    // because waiters for different accounts share drainEnded_.
    struct Release {
        SyncCoordinator& coordinator;
        std::int64_t accountId;
        ~Release()
        {
            {
                std::lock_guard guard(coordinator.mutex_);
                coordinator.draining_.erase(accountId);
            }
            coordinator.drainEnded_.notify_all();
        }
    } release{*this, accountId};
    return ActionRunner::drain(store_, accountId, engine, now, stop);
}

SyncCoordinator::TimePoint SyncCoordinator::nextWake(TimePoint now) const
{
    const auto queueDue = queueDueTimes();
    std::lock_guard guard(mutex_);
    if (!isOnline_) {
        // No timed wake is needed offline: setOnline(true) requests one.
        return Clock::distantFuture;
    }
    TimePoint wake = now + longestSleep;
    for (const auto& [id, state] : states_) {
        if (state.running) {
            continue;
        }
        if (state.heldUntil && now < *state.heldUntil) {
            wake = std::min(wake, *state.heldUntil);
            continue;
        }
        if (state.queueDue) {
            wake = std::min(wake, now);
        }
        wake = std::min(wake, state.nextSync);
        if (const auto found = queueDue.find(id); found != queueDue.end()) {
            wake = std::min(wake, found->second);
        }
    }
    // Something already due gives now + 500 ms, an idle coordinator now + 30 s.
    return std::max(wake, now + std::chrono::duration_cast<Clock::Duration>(shortestSleep));
}

void SyncCoordinator::sleepUntilNextWork(std::stop_token stop)
{
    const TimePoint deadline = nextWake(clock_->now());
    std::unique_lock lock(mutex_);
    // A trigger between nextWake() and this wait is not lost: it has set wakeRequested_, which the
    // predicate reads under the lock.
    clock_->waitUntil(lock, wake_, stop, deadline, [this] { return wakeRequested_; });
    wakeRequested_ = false;
}

void SyncCoordinator::report(std::int64_t accountId, const Status& status) const
{
    if (onStatus_) {
        onStatus_(accountId, status);
    }
}

bool SyncCoordinator::hasProblem(std::int64_t accountId) const
{
    try {
        return Ingestion(store_).problem(accountId).has_value();
    } catch (const std::exception& error) {
        Log::error(
            Log::Category::sync, "Kunde inte läsa problemet för " + Log::accountText(accountId) + ": " + error.what());
        return false;
    }
}

std::shared_ptr<AccountSyncEngine> SyncCoordinator::engine(std::int64_t accountId) const
{
    if (!engineFor_) {
        return nullptr;
    }
    try {
        return engineFor_(accountId);
    } catch (const std::exception& error) {
        Log::error(
            Log::Category::sync, "Kunde inte skapa motorn för " + Log::accountText(accountId) + ": " + error.what());
        return nullptr;
    }
}

void SyncCoordinator::mergeSearchIndex(std::stop_token stop)
{
    // One merge at a time: a pass that ends during another's merge leaves it to that one.
    if (mergingSearchIndex_.exchange(true)) {
        return;
    }
    try {
        SearchIndex::mergeWhenFragmented(store_.database()->writer(), stop);
    } catch (const std::exception& error) {
        Log::warning(Log::Category::sync, std::string("Sökindexet kunde inte slås samman: ") + error.what());
    }
    mergingSearchIndex_ = false;
}

bool SyncCoordinator::runAfterSync(std::int64_t accountId) const
{
    AfterSync hook;
    {
        std::lock_guard guard(mutex_);
        // Copied so that it runs without the lock and stays alive if setAfterSync() replaces it
        // meanwhile.
        hook = afterSync_;
    }
    return hook && hook(accountId);
}

template <class Change>
void SyncCoordinator::update(std::int64_t accountId, Change&& change)
{
    // change runs with mutex_ held and must not take it. A missing state is not created, so a
    // forgotten account does not come back through a late update.
    std::lock_guard guard(mutex_);
    const auto found = states_.find(accountId);
    if (found != states_.end()) {
        change(found->second);
    }
}

void SyncCoordinator::finish(std::int64_t accountId)
{
    update(accountId, [](AccountState& state) { state.running = false; });
}

void SyncCoordinator::retireWatcher(std::int64_t accountId)
{
    // The caller holds mutex_, so the thread must not be joined here: it may be waiting for that
    // lock. retired_ keeps it until it has finished.
    const auto found = watchers_.find(accountId);
    if (found == watchers_.end()) {
        return;
    }
    found->second.thread.request_stop();
    retired_.push_back(std::move(found->second));
    watchers_.erase(found);
}

void SyncCoordinator::joinFinishedWatchers()
{
    // Declared outside the locked block, so the jthreads in it are joined by their destructors
    // after the lock is released.
    std::vector<WatcherTask> finished;
    {
        std::lock_guard guard(mutex_);
        for (auto it = retired_.begin(); it != retired_.end();) {
            if (it->finished->load()) {
                finished.push_back(std::move(*it));
                it = retired_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Their threads have left the watcher's cycle; joining only waits for them to return.
}

std::map<std::int64_t, SyncCoordinator::TimePoint> SyncCoordinator::queueDueTimes() const
{
    std::map<std::int64_t, std::vector<QueuedAction>> byAccount;
    try {
        for (QueuedAction& row : QueueStore(store_).queuedActions(std::nullopt)) {
            byAccount[row.accountId].push_back(std::move(row));
        }
    } catch (const std::exception& error) {
        Log::error(Log::Category::sync, std::string("Kunde inte läsa kön: ") + error.what());
        return {};
    }
    std::map<std::int64_t, TimePoint> result;
    for (const auto& [accountId, rows] : byAccount) {
        if (const auto due = earliestDue(rows)) {
            result.emplace(accountId, *due);
        }
    }
    return result;
}

void SyncCoordinator::loop(std::stop_token stop)
{
    // An exception that left the thread function would end the process through std::terminate.
    try {
        while (!stop.stop_requested()) {
            runDue(clock_->now(), stop);
            if (stop.stop_requested()) {
                return;
            }
            sleepUntilNextWork(stop);
        }
    } catch (...) {
        Log::error(Log::Category::sync, "Synkroniseringsslingan avbröts av ett fel: " + caught());
    }
}

void SyncCoordinator::followNetwork(std::stop_token stop)
{
    NetworkStatusStream updates = network_->updates();
    // The condition tests whether a value came, not what it is: false, meaning offline, still
    // enters the body. The loop ends on a stop or when the source finishes.
    while (const auto online = updates.next(stop)) {
        setOnline(*online);
    }
}

}  // namespace corvane
