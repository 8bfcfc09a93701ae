/*
 * Tests the sync coordinator with fake engines, a fake network and a hand-moved clock, so due
 * times, back-off and sleeps are checked exactly without waiting for them. A test either runs
 * single passes on its own thread or starts the loop and follows it through reported statuses,
 * latches and sleepers on the clock. Actions go straight into the store, and a factory hands the
 * coordinator its engine from the fixture's map. Loop tests wait for the status first and the
 * sleeper second, and only then read deadlines or move the clock, because a pass reports before
 * the loop goes to sleep.
 */
#include "FakeEngine.h"
#include "FakeNetworkStatus.h"
#include "FakeWatchingEngine.h"
#include "Providers/MailServerError.h"
#include "Storage/AccountStore.h"
#include "Database/RecordMapping.h"
#include "Storage/Records.h"
#include "Storage/SearchIndex.h"
#include "Storage/SearchIndexMerge.h"
#include "StoreTest.h"
#include "Ingestion/Ingestion.h"
#include "Queue/QueueStore.h"
#include "Sync/NetworkStatusSource.h"
#include "Sync/NetworkStatusStream.h"
#include "Sync/SyncCoordinator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace corvane::testing {
namespace {

using namespace std::chrono_literals;
using Status = SyncCoordinator::Status;
using TimePoint = Clock::TimePoint;

// The statuses the coordinator reported, in order, from whatever thread reported them.
class StatusLog {
public:
    using Entry = std::pair<std::int64_t, Status>;

    void add(std::int64_t accountId, const Status& status)
    {
        {
            // The inner scope releases the mutex before the notification, so a woken waiter can
            // take it at once to recount the entries.
            std::lock_guard guard(mutex_);
            entries_.emplace_back(accountId, status);
        }
        // Wakes all waiters, since each may wait for a different account, status or count.
        changed_.notify_all();
    }

    // Returns a copy made under the lock, so a test can inspect it while coordinator threads go on
    // adding. The order within the account is kept; how its entries interleaved with those of
    // other accounts is lost.
    std::vector<Status> of(std::int64_t accountId) const
    {
        std::lock_guard guard(mutex_);
        std::vector<Status> result;
        for (const auto& [id, status] : entries_) {
            if (id == accountId) {
                result.push_back(status);
            }
        }
        return result;
    }

    std::size_t size() const
    {
        std::lock_guard guard(mutex_);
        return entries_.size();
    }

    // Blocks (in real time, at most 10 s) until the account has reported `status` `count` times.
    bool waitFor(std::int64_t accountId, const Status& status, std::size_t count = 1) const
    {
        std::unique_lock guard(mutex_);
        // The predicate recounts the whole log, so statuses reported before the call count too.
        // After one idle, waiting with a count of 2 needs one more idle, not two.
        return changed_.wait_for(guard, 10s, [&] {
            std::size_t seen = 0;
            for (const auto& [id, reported] : entries_) {
                // The comparison adds 1 for a matching entry and 0 for any other.
                seen += id == accountId && reported == status;
            }
            return seen >= count;
        });
    }

private:
    // Mutable, like the condition variable, because the const readers lock and wait as well.
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Entry> entries_;
};

// A network that has not told its state yet: its stream's first value waits for tell().
class SilentNetworkStatus final : public NetworkStatusSource {
public:
    // Keeps the producing end of the new stream and yields nothing into it, so a consumer blocks
    // on its first read. A further call replaces the kept end, after which tell() reaches the
    // newest stream only.
    NetworkStatusStream updates() const override
    {
        auto [stream, continuation] = NetworkStatusStream::make();
        {
            std::lock_guard guard(mutex_);
            continuation_ = continuation;
        }
        opened_.notify_all();
        // The move is spelled out because a structured binding is not moved implicitly on return,
        // as a plain local variable would be.
        return std::move(stream);
    }

    // Waits (at most 10 s) for the consumer's stream; whether the state reached it.
    bool tell(bool online) const
    {
        std::unique_lock guard(mutex_);
        // The consumer may open its stream on another thread after tell() was called, hence the
        // wait. On a timeout nothing is yielded and the caller gets false.
        if (!opened_.wait_for(guard, 10s, [&] { return continuation_.has_value(); })) {
            return false;
        }
        continuation_->yield(online);
        return true;
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable opened_;
    mutable std::optional<NetworkStatusStream::Continuation> continuation_;
};

// Fixture for both kinds of test. The coordinator is built but not started, so nothing runs until
// a test calls pass(), drainNow() or start().
class SyncCoordinatorTest : public StoreTest {
protected:
    std::int64_t addAccount(AccountKind kind = AccountKind::imap, AccountStatus status = AccountStatus::active)
    {
        const auto count = Ingestion(store).allAccounts().size();
        return *AccountStore(store)
                    .save(Account{.kind = kind,
                        .email = "user" + std::to_string(count) + "@example.org",
                        .color = "teal",
                        .status = status,
                        .createdAt = clock->now()})
                    .id;
    }

    // The engine the factory hands out for the account from now on.
    std::shared_ptr<FakeEngine> engineFor(std::int64_t accountId)
    {
        auto engine = std::make_shared<FakeEngine>(accountId);
        // The factory reads the map under the same mutex, possibly on a coordinator thread. A
        // second call for an account replaces its engine, and with it the script and the recorded
        // calls.
        std::lock_guard guard(enginesMutex);
        engines[accountId] = engine;
        return engine;
    }

    // Like engineFor(), but the engine can also watch for pushes. Its sync and queue calls are
    // scripted and recorded on the fake engine it holds, reached as engine->engine.
    std::shared_ptr<FakeWatchingEngine> watchingEngineFor(std::int64_t accountId)
    {
        auto engine = std::make_shared<FakeWatchingEngine>(accountId);
        std::lock_guard guard(enginesMutex);
        engines[accountId] = engine;
        return engine;
    }

    // A watcher is started only for an account that has a mailbox with the inbox role, so tests of
    // watching call this first or from within a scripted sync.
    void addInbox(std::int64_t accountId)
    {
        AccountStore(store).save(Mailbox(std::nullopt, accountId, "INBOX", "Inbox", std::nullopt, MailboxRole::inbox));
    }

    // Stores a "mark as seen" action and returns its row id. Without notBefore the action may run
    // at once. For message 5 the engine later records the call "setSeen 5 true".
    std::int64_t queue(std::int64_t accountId, std::optional<std::int64_t> messageId,
        std::optional<TimePoint> notBefore = std::nullopt, QueuedAction::State state = QueuedAction::State::pending)
    {
        PendingOperation row{
            .accountId = accountId,
            .op = "seen",
            .payload = QueueStore::encode(QueuePayload{
                .messageId = messageId, .action = MailAction::setSeen(true), .state = state, .notBefore = notBefore}),
            .createdAt = clock->now(),
        };
        // Writes to the store behind the coordinator's back: a sleeping loop does not learn of the
        // row, so loop tests follow this with a trigger or another wake-up.
        write([&](Connection& db) { insert(db, row); });
        return *row.id;
    }

    std::size_t queued(std::int64_t accountId) const { return QueueStore(store).queuedActions(accountId).size(); }

    // Runs everything due at the clock's present time on the calling thread, so its effects can be
    // checked as soon as it returns.
    void pass() { coordinator.runDue(clock->now()); }

    // Counts from the clock's time at the moment of the call, so the same expression means a later
    // time after an advance. Take in(30), advance 30 s, and a fresh in(30) lies 60 s after the
    // start.
    TimePoint in(double seconds) const { return Clock::after(clock->now(), seconds); }

    std::shared_ptr<FakeNetworkStatus> network = std::make_shared<FakeNetworkStatus>(true);
    StatusLog statuses;
    std::mutex enginesMutex;
    std::map<std::int64_t, std::shared_ptr<AccountSyncEngine>> engines;
    std::atomic<int> engineRequests = 0;
    // Declared last: destroyed, and so stopped, before everything it calls.
    SyncCoordinator coordinator{
        store,
        SyncCoordinator::Policy{},
        network,
        [this](std::int64_t accountId) -> std::shared_ptr<AccountSyncEngine> {
            // Counts requests that find no engine too; that is how a test sees when the
            // coordinator asked in vain.
            ++engineRequests;
            std::lock_guard guard(enginesMutex);
            const auto found = engines.find(accountId);
            return found == engines.end() ? nullptr : found->second;
        },
        [this](std::int64_t accountId, Status status) { statuses.add(accountId, status); },
        clock,
    };
};

// One pass at a time, driven on the test's thread.

TEST_F(SyncCoordinatorTest, NewAccountIsDrainedAndSyncedInItsFirstPass)
{
    const auto account = addAccount();
    const auto engine = engineFor(account);
    queue(account, 5);

    pass();

    // The queue goes out before the sync. The drain reports no status of its own: the two statuses
    // below belong to the sync.
    EXPECT_EQ(engine->calls(), (std::vector<std::string>{"setSeen 5 true", "sync"}));
    EXPECT_EQ(queued(account), 0u);
    EXPECT_EQ(statuses.of(account), (std::vector<Status>{Status::syncing(), Status::idle()}));
}

TEST_F(SyncCoordinatorTest, APassThatLeavesTheSearchIndexInManySegmentsMergesIt)
{
    const auto account = addAccount();
    DatabasePool& pool = store.database()->writer();
    const auto segments = [&] { return pool.read([](Connection& db) { return SearchIndex::segmentCount(db); }); };
    // A sync that writes its mail in small transactions, one message each, as a long first sync does.
    const auto syncWriting = [&](int count, const std::string& name, const char* date) {
        // Each use installs a fresh engine whose next sync writes the mail. The name and count are
        // captured by value because the script runs in a later pass, after this helper has
        // returned.
        engineFor(account)->script.sync.then([&pool, account, count, name, date, this] {
            for (int index = 0; index < count; ++index) {
                // One write per message makes each its own transaction, which is what leaves the
                // index in many segments.
                pool.write([&](Connection& db) {
                    db.execute("INSERT INTO message (account_id, remote_id, date) VALUES (?, ?, ?)", account,
                        name + "-" + std::to_string(index), date);
                    SearchIndex::index(db, db.lastInsertRowId(),
                        SearchDocument(name + " " + std::to_string(index), "", "", "", ""), clock->now());
                });
            }
            return SyncResult{};
        });
    };
    syncWriting(300, "report", "2024-05-01 08:00:00.000");
    pass();
    // The 300 small transactions were merged into one segment by the end of the pass. The search
    // below, with a limit of 500 above the expected 300, shows that no message was lost in the
    // merge.
    EXPECT_EQ(segments(), 1);
    EXPECT_EQ(
        pool.read([](Connection& db) { return SearchIndex::search(db, "report", 500, std::chrono::system_clock::now()); })
            .size(),
        300u);

    // Below the bound a pass leaves the segments as they are.
    syncWriting(3, "later", "2024-05-02 08:00:00.000");
    // One second past the 300 s interval of an imap account, so the next pass syncs again.
    clock->advance(301s);
    pass();
    EXPECT_GT(segments(), 1);
}

TEST_F(SyncCoordinatorTest, NextSyncAfterSuccessDependsOnTheKind)
{
    const std::vector<std::pair<AccountKind, double>> cases{
        {AccountKind::imap, 300}, {AccountKind::icloud, 300}, {AccountKind::gmail, 60}, {AccountKind::graph, 60}};
    // The accounts of earlier cases stay in the store, but the clock moves only 7 s per case, so
    // none of them falls due again in a later pass.
    for (const auto& [kind, interval] : cases) {
        const auto account = addAccount(kind);
        // The interval counts from the end of the sync.
        engineFor(account)->script.sync.then([this] {
            // Makes the start and end of the sync differ. With a start at T and a 300 s interval
            // the next sync is due at T+307; counting from the start would give T+300 and fail the
            // check.
            clock->advance(7s);
            return SyncResult{};
        });
        pass();
        const auto state = coordinator.state(account);
        ASSERT_TRUE(state) << toString(kind);
        EXPECT_EQ(state->nextSync, in(interval)) << toString(kind);
        EXPECT_EQ(state->failures, 0) << toString(kind);
        EXPECT_FALSE(state->running) << toString(kind);
    }
}

TEST_F(SyncCoordinatorTest, FailedSyncsBackOffDoublingToFifteenMinutesAndSuccessResets)
{
    const auto account = addAccount();
    const auto engine = engineFor(account);
    engine->script.sync.alwaysThrow(MailServerError::unreachable("imap.example.org"));

    // The wait doubles from 30 s with each failure. The sixth would be 960 s and is cut to 900,
    // where the seventh stays.
    for (const double wait : {30, 60, 120, 240, 480, 900, 900}) {
        pass();
        EXPECT_EQ(statuses.of(account).back(), Status::retrying(in(wait))) << wait;
        // Not a moment early.
        clock->advance(std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(wait)) - 1s);
        const auto syncs = engine->calls().size();
        pass();
        EXPECT_EQ(engine->calls().size(), syncs) << wait;
        // The last second makes the account due exactly when the next round's pass runs, or the
        // successful pass after the loop.
        clock->advance(1s);
    }
    // One failure per round: the passes run a second early made no attempt and so added none.
    EXPECT_EQ(coordinator.state(account)->failures, 7);

    engine->script.sync.byDefault({});
    pass();
    EXPECT_EQ(statuses.of(account).back(), Status::idle());
    EXPECT_EQ(coordinator.state(account)->failures, 0);
    EXPECT_EQ(coordinator.state(account)->nextSync, in(300));
}

TEST_F(SyncCoordinatorTest, AuthenticationFailureNeedsSignInRetriesAfterPollAndStillCounts)
{
    const auto account = addAccount(AccountKind::gmail);
    const auto engine = engineFor(account);
    engine->script.sync.thenThrow(MailServerError::wrongPassword());
    engine->script.sync.thenThrow(MailServerError::unreachable("imap.example.org"));

    pass();
    EXPECT_EQ(statuses.of(account).back(), Status::needsAuthentication());
    // A rejected password waits for gmail's poll interval of 60 s, not the 30 s of a first
    // back-off step, yet it raises the failure count. Without that, the next failure would wait 30
    // s instead of 60.
    EXPECT_EQ(coordinator.state(account)->nextSync, in(60));
    EXPECT_EQ(coordinator.state(account)->failures, 1);

    clock->advance(60s);
    pass();
    // The ordinary failure backs off from the raised count: the second step, 60 s.
    EXPECT_EQ(statuses.of(account).back(), Status::retrying(in(60)));
    EXPECT_EQ(coordinator.state(account)->failures, 2);
}

TEST_F(SyncCoordinatorTest, SyncTriggerRunsAnAccountInBackoffAtOnceAndResetsItsCount)
{
    const auto account = addAccount();
    const auto engine = engineFor(account);
    engine->script.sync.thenThrow(MailServerError::unreachable("imap.example.org"));
    engine->script.sync.thenThrow(MailServerError::unreachable("imap.example.org"));
    pass();
    clock->advance(30s);
    pass();
    ASSERT_EQ(coordinator.state(account)->failures, 2);

    // The second argument asks for a sync as well as a drain. After two failures the account would
    // rest for 60 s; the clock does not move here, so only the trigger can make the next pass run
    // it.
    coordinator.trigger(account, true);
    EXPECT_EQ(coordinator.state(account)->failures, 0);
    pass();
    EXPECT_EQ(engine->calls(), (std::vector<std::string>{"sync", "sync", "sync"}));
    EXPECT_EQ(statuses.of(account).back(), Status::idle());
}

TEST_F(SyncCoordinatorTest, QueueTriggerDrainsWithoutSyncing)
{
    const auto account = addAccount();
    const auto engine = engineFor(account);
    pass();
    engine->clearCalls();

    queue(account, 9);
    // With false only the queue becomes due. The clock has not moved since the first pass, so the
    // sync is not due by time either.
    coordinator.trigger(account, false);
    pass();

    EXPECT_EQ(engine->calls(), (std::vector<std::string>{"setSeen 9 true"}));
}

TEST_F(SyncCoordinatorTest, StoredProblemReportsNeedsSignInEveryPollWithoutTouchingTheServer)
{
    const auto account = addAccount();
    const auto engine = engineFor(account);
    queue(account, 5);
    Ingestion(store).setProblem(AccountProblem::passwordRejected, account);

    pass();
    // No syncing status comes first: the stored problem is noticed before the engine is called.
    EXPECT_EQ(statuses.of(account), std::vector<Status>{Status::needsAuthentication()});
    // The waiting action does not make the account due again before the poll interval.
    EXPECT_EQ(coordinator.nextWake(clock->now()), in(30));
    // The account is held for 60 s while a sleep lasts at most 30 s. The wake-up at 30 s therefore
    // finds nothing to do and reports nothing; the one at 60 s reports the problem again.
    clock->advance(30s);
    EXPECT_EQ(coordinator.nextWake(clock->now()), in(30));
    pass();
    EXPECT_EQ(statuses.of(account).size(), 1u);

    clock->advance(30s);
    pass();
    EXPECT_EQ(statuses.of(account).size(), 2u);
    EXPECT_TRUE(engine->calls().empty());
    EXPECT_EQ(queued(account), 1u);

    Ingestion(store).setProblem(std::nullopt, account);
    coordinator.trigger(account, false);
    pass();
    // The action outlived the whole hold, and no sync follows because the trigger asked for the
    // queue alone.
    EXPECT_EQ(engine->calls(), std::vector<std::string>{"setSeen 5 true"});
}

TEST_F(SyncCoordinatorTest, DrainStoppedForSignInHoldsTheAccountForThePollInterval)
{
    const auto account = addAccount(AccountKind::gmail);
    const auto engine = engineFor(account);
    queue(account, 5);
    queue(account, 6);
    // Only the first call fails. The drain stops there, so message 6 is not tried, and the action
    // on message 5 stays queued to be repeated after the hold.
    engine->script.setSeen.thenThrow(MailServerError::wrongPassword());

    pass();
    EXPECT_EQ(engine->calls(), std::vector<std::string>{"setSeen 5 true"});
    EXPECT_EQ(statuses.of(account), std::vector<Status>{Status::needsAuthentication()});
    // The action on message 6 is due, yet nothing of the account runs before a minute has passed.
    EXPECT_EQ(coordinator.nextWake(clock->now()), in(30));
    clock->advance(59s);
    pass();
    EXPECT_EQ(engine->calls().size(), 1u);
    // This completes the 60 s of gmail's poll interval. The pass repeats the refused action, goes
    // on to the next one and then syncs.
    clock->advance(1s);
    pass();
    EXPECT_EQ(
        engine->calls(), (std::vector<std::string>{"setSeen 5 true", "setSeen 5 true", "setSeen 6 true", "sync"}));
}

TEST_F(SyncCoordinatorTest, AccountWithoutEngineIsAskedForAgainOnlyAfterThePollInterval)
{
    const auto account = addAccount();
    queue(account, 5);

    pass();
    EXPECT_EQ(engineRequests.load(), 1);
    EXPECT_EQ(coordinator.nextWake(clock->now()), in(30));
    clock->advance(30s);
    pass();
    // The wake-up at 30 s falls inside the 60 s hold, so the factory is not asked a second time.
    EXPECT_EQ(engineRequests.load(), 1);

    const auto engine = engineFor(account);
    clock->advance(30s);
    pass();
    EXPECT_EQ(engine->calls(), (std::vector<std::string>{"setSeen 5 true", "sync"}));
}

TEST_F(SyncCoordinatorTest, ActionsWaitingBehindALaterActionOnTheirMessageAreNotReady)
{
    const auto account = addAccount();
    engineFor(account);
    pass();
    // Sooner than the sync, later than a minimum sleep.
    queue(account, 7, in(100));
    // Due by its own time, but queued after a row of the same message that must wait 100 s.
    // Running it first would reverse their order. If it counted as ready, the next wake-up would
    // come after 0.5 s instead of 30.
    queue(account, 7);
    EXPECT_FALSE(coordinator.hasReadyActions(account, clock->now()));
    EXPECT_EQ(coordinator.nextWake(clock->now()), in(30));
    EXPECT_TRUE(coordinator.hasReadyActions(account, in(100)));

    queue(account, 8);
    EXPECT_TRUE(coordinator.hasReadyActions(account, clock->now()));
}

TEST_F(SyncCoordinatorTest, ActionsWaitBehindARunningRowOfTheirMessageButNotBehindAFailedOne)
{
    const auto account = addAccount();
    engineFor(account);
    pass();
    // A running row blocks later actions on its message whatever the clock says, so it must not
    // shorten the sleep either: the next wake-up stays at the 30 s limit.
    queue(account, 7, std::nullopt, QueuedAction::State::running);
    queue(account, 7);
    EXPECT_FALSE(coordinator.hasReadyActions(account, clock->now()));
    EXPECT_EQ(coordinator.nextWake(clock->now()), in(30));

    // A send given up for good waits for the user, not the user's later actions on its message.
    queue(account, 9, std::nullopt, QueuedAction::State::failed);
    queue(account, 9);
    EXPECT_TRUE(coordinator.hasReadyActions(account, clock->now()));
}

TEST_F(SyncCoordinatorTest, LoopWakesForTheEarliestDueWork)
{
    const auto account = addAccount();
    engineFor(account);
    pass();
    EXPECT_EQ(coordinator.nextWake(clock->now()), in(30));

    const auto later = queue(account, 5, in(10));
    EXPECT_EQ(coordinator.nextWake(clock->now()), in(10));

    // Removed so that the next action, on the same message, does not have to wait behind it.
    write([&](Connection& db) { db.execute("DELETE FROM pending_op WHERE id = ?", later); });
    queue(account, 5, in(-5));
    // The wake-up time is kept between 0.5 s and 30 s from now. An action due 10 s from now gives
    // 10 s, one overdue by 5 s gives 0.5 s, and a sync 300 s away gives 30 s.
    EXPECT_EQ(coordinator.nextWake(clock->now()), in(0.5));
}

TEST_F(SyncCoordinatorTest, OfflineReportsEveryAccountRunsNothingAndTheReturnRunsEverything)
{
    const auto first = addAccount(AccountKind::imap);
    const auto second = addAccount(AccountKind::gmail);
    const auto firstEngine = engineFor(first);
    const auto secondEngine = engineFor(second);
    pass();
    firstEngine->clearCalls();
    secondEngine->clearCalls();

    // The change is reported from within this call; no pass is needed. With no network nothing can
    // become due, so the next wake-up lies in the distant future.
    coordinator.setOnline(false);
    EXPECT_EQ(statuses.of(first).back(), Status::offline());
    EXPECT_EQ(statuses.of(second).back(), Status::offline());
    EXPECT_EQ(coordinator.nextWake(clock->now()), Clock::distantFuture);

    queue(first, 5);
    // Far beyond both sync intervals, so only being offline can hold the accounts back in the pass
    // that follows.
    clock->advance(1h);
    pass();
    EXPECT_TRUE(firstEngine->calls().empty());
    EXPECT_TRUE(secondEngine->calls().empty());

    // Repeats change nothing.
    const auto reported = statuses.size();
    coordinator.setOnline(false);
    EXPECT_EQ(statuses.size(), reported);

    coordinator.setOnline(true);
    pass();
    EXPECT_EQ(firstEngine->calls(), (std::vector<std::string>{"setSeen 5 true", "sync"}));
    EXPECT_EQ(secondEngine->calls(), std::vector<std::string>{"sync"});
}

TEST_F(SyncCoordinatorTest, PausedAccountLosesItsStateAndWatcherAtTheNextPass)
{
    const auto account = addAccount();
    const auto engine = watchingEngineFor(account);
    addInbox(account);
    pass();
    // The watcher runs on a thread of its own; this makes sure it has reached the engine before
    // the account is paused.
    ASSERT_TRUE(engine->waitForWatches(1));
    EXPECT_TRUE(coordinator.isWatching(account));

    auto paused = *Ingestion(store).account(account);
    paused.status = AccountStatus::paused;
    AccountStore(store).save(paused);
    // The sync would be due by now, so the single recorded sync shows that the pass skipped the
    // paused account.
    clock->advance(1h);
    pass();

    EXPECT_FALSE(coordinator.state(account));
    EXPECT_FALSE(coordinator.isWatching(account));
    EXPECT_EQ(engine->engine.calls(), std::vector<std::string>{"sync"});
}

TEST_F(SyncCoordinatorTest, ForgetDuringARunKeepsNoneOfItsChanges)
{
    const auto account = addAccount();
    const auto engine = watchingEngineFor(account);
    addInbox(account);
    engine->engine.script.sync.then([&] {
        // Forgets the account in the middle of its own sync. What the run does afterwards, such as
        // storing the next sync time or starting a watcher for the inbox, must not bring the
        // account back.
        coordinator.forget(account);
        return SyncResult{};
    });

    pass();

    EXPECT_FALSE(coordinator.state(account));
    EXPECT_FALSE(coordinator.isWatching(account));
}

TEST_F(SyncCoordinatorTest, WatcherStartsOnlyOnceTheAccountHasAnInbox)
{
    const auto account = addAccount();
    const auto engine = watchingEngineFor(account);

    pass();
    EXPECT_FALSE(coordinator.isWatching(account));

    // The first sync of a new account brings its inbox; the watcher follows in the same run.
    engine->engine.script.sync.then([&] {
        addInbox(account);
        return SyncResult{};
    });
    coordinator.trigger(account, true);
    pass();
    EXPECT_TRUE(coordinator.isWatching(account));
    ASSERT_TRUE(engine->waitForWatches(1));

    // Asking again for an account already watched starts no second watcher, and neither does the
    // sync an hour later.
    coordinator.startWatching(account, engine);
    clock->advance(1h);
    pass();
    EXPECT_EQ(engine->watches(), 1);
}

TEST_F(SyncCoordinatorTest, HookThatQueuedActionsMakesTheQueueDueAtOnce)
{
    const auto account = addAccount();
    engineFor(account);
    std::atomic<int> hooked = 0;
    coordinator.setAfterSync([&](std::int64_t id) {
        EXPECT_EQ(id, account);
        // True tells the coordinator that the hook queued actions. Only the first call says so;
        // otherwise every sync would make the queue due again.
        return ++hooked == 1;
    });

    pass();
    EXPECT_EQ(hooked.load(), 1);
    // No row was queued here: the hook's answer alone sets the flag and brings the next wake-up
    // down to the 0.5 s minimum.
    EXPECT_TRUE(coordinator.state(account)->queueDue);
    EXPECT_EQ(coordinator.nextWake(clock->now()), in(0.5));

    pass();
    EXPECT_FALSE(coordinator.state(account)->queueDue);
    // Drained only: the sync is not due again for five minutes.
    EXPECT_EQ(hooked.load(), 1);
}

TEST_F(SyncCoordinatorTest, WatcherWhoseHookQueuedActionsWakesTheLoopToDrain)
{
    const auto account = addAccount();
    const auto engine = watchingEngineFor(account);
    addInbox(account);
    std::atomic<bool> queuing = false;
    coordinator.setAfterSync([&](std::int64_t) { return queuing.load(); });
    std::latch pushing{1};
    std::latch ending{1};
    // Holds the push open until the test has seen the loop asleep, so that what wakes the loop
    // afterwards can only be the end of this push.
    engine->thenPush([&](std::stop_token) {
        pushing.count_down();
        ending.wait();
    });
    std::promise<void> drained;
    engine->engine.script.setSeen.then([&] { drained.set_value(); });

    coordinator.start();
    ASSERT_TRUE(statuses.waitFor(account, Status::idle()));
    pushing.wait();
    ASSERT_TRUE(clock->waitForWaiters(1));

    // New mail arrived over the push; the automation queued an action on it.
    queue(account, 5);
    // From here the hook reports queued actions. It had to answer false during the first pass, or
    // the loop would have been woken early for its sake.
    queuing = true;
    ending.count_down();

    EXPECT_EQ(drained.get_future().wait_for(10s), std::future_status::ready);
}

// The serialised drain.

class BlockingDrain {
public:
    // Scripts the next setSeen call to announce itself and then block until the test lets go. The
    // script keeps a pointer to this object, which must therefore outlive the call.
    explicit BlockingDrain(FakeEngine& engine)
    {
        engine.script.setSeen.then([this] {
            entered.count_down();
            released.wait();
        });
    }

    // A latch counts down to zero once and cannot be reset, so one object serves a single blocked
    // call.
    std::latch entered{1};
    std::latch released{1};
};

// Two drains of one account: the first held inside its engine call, the second waiting for it.
class OverlappingDrainsTest : public SyncCoordinatorTest {
protected:
    void SetUp() override
    {
        queue(account, 5);
        first = std::async(std::launch::async, [&] { return coordinator.drainNow(account); });
        // The second drain may start only when the first is inside the engine; otherwise either
        // could be the one that runs. Waiting for a sleeper on the clock then proves that the
        // second is waiting its turn.
        blocking.entered.wait();
        second = std::async(std::launch::async, [&] { return coordinator.drainNow(account); });
        ASSERT_TRUE(clock->waitForWaiters(1));
    }

    // Also covers a test that failed before releasing. The futures come from std::async and wait
    // for their task when destroyed, so a drain still held would hang the test run.
    void TearDown() override { release(); }

    void release()
    {
        // Tests release early and TearDown releases again; counting a latch below zero is
        // undefined behaviour.
        if (!released) {
            released = true;
            blocking.released.count_down();
        }
    }

    // The order of these members matters. Each of the first three needs the one before it, and the
    // futures, declared last, are destroyed first, while the latches their drains use still exist.
    std::int64_t account = addAccount();
    std::shared_ptr<FakeEngine> engine = engineFor(account);
    BlockingDrain blocking{*engine};
    bool released = false;
    std::future<std::optional<DrainResult>> first;
    std::future<std::optional<DrainResult>> second;
};

TEST_F(OverlappingDrainsTest, TheSecondWaitsAboutAMinuteThenGivesUp)
{
    // One wait for the whole minute, not a poll.
    EXPECT_EQ(clock->deadlines(), std::vector<TimePoint>{clock->now() + 60100ms});
    // At 60 s the deadline of 60.1 s has not passed, so the second drain must still be waiting;
    // the further 100 ms end the wait with an empty result.
    clock->advance(60s);
    ASSERT_TRUE(clock->waitForWaiters(1));
    EXPECT_NE(second.wait_for(0s), std::future_status::ready);
    clock->advance(100ms);
    EXPECT_EQ(second.get(), std::nullopt);

    release();
    EXPECT_EQ(first.get(), DrainResult{.completed = 1});
}

TEST_F(OverlappingDrainsTest, TheSecondRunsAsSoonAsTheFirstHasEnded)
{
    // Queued while the first drain is held. That drain completes only the action it began with, so
    // this one is left for the second.
    queue(account, 6);
    release();
    EXPECT_EQ(first.get(), DrainResult{.completed = 1});

    // The clock stands still: the end of the first drain wakes the second.
    EXPECT_EQ(second.get(), DrainResult{.completed = 1});
    EXPECT_EQ(engine->calls(), (std::vector<std::string>{"setSeen 5 true", "setSeen 6 true"}));
}

TEST_F(OverlappingDrainsTest, StopEndsTheWaitingOneAtOnce)
{
    // Runs on another thread because the first drain is still held, and a stop that waits for it
    // would block the test before release().
    auto stopping = std::async(std::launch::async, [&] { coordinator.stop(); });
    EXPECT_EQ(second.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(second.get(), std::nullopt);

    release();
    first.get();
    stopping.get();
}

TEST_F(SyncCoordinatorTest, StopCancelsADrainInsideAnEngineCallAndKeepsItsAction)
{
    const auto account = addAccount();
    const auto engine = engineFor(account);
    queue(account, 5);
    std::latch entered{1};
    engine->script.setSeen.then([&](std::stop_token stop) {
        entered.count_down();
        FakeEngine::waitUntilStopped(stop);
    });

    auto drained = std::async(std::launch::async, [&] { return coordinator.drainNow(account); });
    entered.wait();
    coordinator.stop();

    ASSERT_EQ(drained.wait_for(10s), std::future_status::ready);
    // A drain cut short by stop is not a failure: the action returns to pending with no attempt
    // counted, so it runs later as if untouched.
    EXPECT_EQ(drained.get(), (DrainResult{.remaining = 1, .interrupted = true}));
    const auto rows = QueueStore(store).queuedActions(account);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].state, QueuedAction::State::pending);
    EXPECT_EQ(rows[0].attempts, 0);
}

TEST_F(SyncCoordinatorTest, DrainNowNeedsNetworkNoProblemAndAnEngine)
{
    const auto account = addAccount();
    queue(account, 5);
    // An empty result means that the drain did not run at all. The three refusals, for no engine,
    // a stored problem and no network, leave the action queued for the final call, which completes
    // it.
    EXPECT_EQ(coordinator.drainNow(account), std::nullopt);

    const auto engine = engineFor(account);
    Ingestion(store).setProblem(AccountProblem::passwordRejected, account);
    EXPECT_EQ(coordinator.drainNow(account), std::nullopt);
    Ingestion(store).setProblem(std::nullopt, account);

    coordinator.setOnline(false);
    EXPECT_EQ(coordinator.drainNow(account), std::nullopt);
    coordinator.setOnline(true);

    EXPECT_EQ(coordinator.drainNow(account), DrainResult{.completed = 1});
    EXPECT_EQ(engine->calls(), std::vector<std::string>{"setSeen 5 true"});
}

// The running loop, on its own threads.

TEST_F(SyncCoordinatorTest, StartReturnsInterruptedRowsAndRunsTheFirstPassAtOnce)
{
    const auto account = addAccount();
    const auto engine = engineFor(account);
    // Stands for a row left running by an earlier run. A running row is not picked up by a drain,
    // so start() has to return it to pending for the first pass to send it.
    queue(account, 5, std::nullopt, QueuedAction::State::running);

    coordinator.start();
    ASSERT_TRUE(statuses.waitFor(account, Status::idle()));
    ASSERT_TRUE(clock->waitForWaiters(1));

    EXPECT_EQ(engine->calls(), (std::vector<std::string>{"setSeen 5 true", "sync"}));
    // Nothing due: it looks again in 30 s.
    EXPECT_EQ(clock->deadlines(), std::vector<TimePoint>{in(30)});
}

TEST_F(SyncCoordinatorTest, TriggerWakesTheSleepingLoopAtOnce)
{
    const auto account = addAccount();
    const auto engine = engineFor(account);
    coordinator.start();
    ASSERT_TRUE(statuses.waitFor(account, Status::idle()));
    ASSERT_TRUE(clock->waitForWaiters(1));

    // The clock stands still and the loop's sleep has 30 s left, so only the trigger can bring
    // about the second sync.
    coordinator.trigger(account, true);

    ASSERT_TRUE(statuses.waitFor(account, Status::idle(), 2));
    EXPECT_EQ(engine->calls(), (std::vector<std::string>{"sync", "sync"}));
}

TEST_F(SyncCoordinatorTest, LoopSleepsUntilTheNextSyncAndRunsIt)
{
    const auto account = addAccount(AccountKind::gmail);
    const auto engine = engineFor(account);
    coordinator.start();
    ASSERT_TRUE(statuses.waitFor(account, Status::idle()));

    ASSERT_TRUE(clock->waitForWaiters(1));
    EXPECT_EQ(clock->deadlines(), std::vector<TimePoint>{in(30)});
    clock->advance(30s);
    ASSERT_TRUE(clock->waitForWaiters(1));
    // The sync is due after 60 s but a sleep lasts at most 30. The first wake-up runs nothing, and
    // the second sleep ends exactly when the sync is due.
    EXPECT_EQ(clock->deadlines(), std::vector<TimePoint>{in(30)});
    EXPECT_EQ(engine->calls().size(), 1u);
    clock->advance(30s);

    ASSERT_TRUE(statuses.waitFor(account, Status::idle(), 2));
    EXPECT_EQ(engine->calls(), (std::vector<std::string>{"sync", "sync"}));
}

TEST_F(SyncCoordinatorTest, LoopFollowsTheNetworkAndWaitsForItsReturnWhileOffline)
{
    const auto first = addAccount(AccountKind::imap);
    const auto second = addAccount(AccountKind::graph);
    const auto firstEngine = engineFor(first);
    const auto secondEngine = engineFor(second);
    coordinator.start();
    ASSERT_TRUE(statuses.waitFor(first, Status::idle()));
    ASSERT_TRUE(statuses.waitFor(second, Status::idle()));

    network->setOnline(false);
    ASSERT_TRUE(statuses.waitFor(first, Status::offline()));
    ASSERT_TRUE(statuses.waitFor(second, Status::offline()));
    // The sleep begun while online ends at its time; the loop then waits for the network alone.
    ASSERT_TRUE(clock->waitForWaiters(1));
    clock->advance(30s);
    ASSERT_TRUE(clock->waitForWaiters(1));
    EXPECT_EQ(clock->deadlines(), std::vector<TimePoint>{Clock::distantFuture});
    // An hour passes both sync intervals, yet the loop keeps sleeping and neither engine gets a
    // second call.
    clock->advance(1h);
    ASSERT_TRUE(clock->waitForWaiters(1));
    EXPECT_EQ(firstEngine->calls().size(), 1u);
    EXPECT_EQ(secondEngine->calls().size(), 1u);

    network->setOnline(true);
    ASSERT_TRUE(statuses.waitFor(first, Status::idle(), 2));
    ASSERT_TRUE(statuses.waitFor(second, Status::idle(), 2));
    EXPECT_EQ(firstEngine->calls().size(), 2u);
    EXPECT_EQ(secondEngine->calls().size(), 2u);
}

TEST_F(SyncCoordinatorTest, NothingReachesTheEnginesBeforeTheNetworkFirstTellsItsState)
{
    const auto account = addAccount();
    const auto engine = engineFor(account);
    // Hides the fixture's network. The fixture's own coordinator is never started here, so the one
    // sleeper on the shared clock belongs to the coordinator built below.
    const auto network = std::make_shared<SilentNetworkStatus>();
    SyncCoordinator waiting{store, SyncCoordinator::Policy{}, network,
        [engine](std::int64_t) -> std::shared_ptr<AccountSyncEngine> { return engine; },
        [this](std::int64_t accountId, Status status) { statuses.add(accountId, status); }, clock};
    waiting.start();
    // The first pass found the network unknown: it sleeps until the network's state.
    ASSERT_TRUE(clock->waitForWaiters(1));
    EXPECT_EQ(clock->deadlines(), std::vector<TimePoint>{Clock::distantFuture});
    EXPECT_TRUE(engine->calls().empty());

    ASSERT_TRUE(network->tell(true));
    ASSERT_TRUE(statuses.waitFor(account, Status::idle()));
    EXPECT_EQ(engine->calls(), std::vector<std::string>{"sync"});
}

TEST_F(SyncCoordinatorTest, AnActionStuckBehindARunningRowMakesNoWakeUps)
{
    const auto account = addAccount();
    const auto engine = engineFor(account);
    coordinator.start();
    ASSERT_TRUE(statuses.waitFor(account, Status::idle()));
    ASSERT_TRUE(clock->waitForWaiters(1));

    // A row whose outcome could not be written stays running until the next start; the action
    // after it on its message waits for it, the one on another message does not.
    queue(account, 7, std::nullopt, QueuedAction::State::running);
    queue(account, 7);
    queue(account, 8);
    std::promise<void> drained;
    engine->script.setSeen.then([&] { drained.set_value(); });
    coordinator.trigger(account, false);
    ASSERT_EQ(drained.get_future().wait_for(10s), std::future_status::ready);

    // Three sleeps make 90 s, well short of the 300 s to the next sync. Each must last the full 30
    // s; a stuck action taken for due work would shorten them to 0.5 s.
    for (int sleep = 0; sleep < 3; ++sleep) {
        ASSERT_TRUE(clock->waitForWaiters(1));
        EXPECT_EQ(clock->deadlines(), std::vector<TimePoint>{in(30)}) << sleep;
        clock->advance(30s);
    }
    EXPECT_EQ(engine->calls(), (std::vector<std::string>{"sync", "setSeen 8 true"}));
}

TEST_F(SyncCoordinatorTest, AccountThatCannotRunDoesNotMakeTheLoopSpin)
{
    const auto account = addAccount();
    engineFor(account);
    queue(account, 5);
    Ingestion(store).setProblem(AccountProblem::passwordRejected, account);

    coordinator.start();
    ASSERT_TRUE(statuses.waitFor(account, Status::needsAuthentication()));
    ASSERT_TRUE(clock->waitForWaiters(1));
    // The queued action is due but its account is held for 60 s. Were the action counted, the loop
    // would wake every 0.5 s; instead it sleeps twice for 30 s and then reports again.
    EXPECT_EQ(clock->deadlines(), std::vector<TimePoint>{in(30)});
    clock->advance(30s);
    ASSERT_TRUE(clock->waitForWaiters(1));
    EXPECT_EQ(clock->deadlines(), std::vector<TimePoint>{in(30)});
    EXPECT_EQ(statuses.of(account).size(), 1u);
    clock->advance(30s);
    ASSERT_TRUE(statuses.waitFor(account, Status::needsAuthentication(), 2));
}

TEST_F(SyncCoordinatorTest, StopEndsSleeperPassesAndWatchersAndNoCallbackFollows)
{
    const auto plain = addAccount();
    const auto watched = addAccount();
    const auto plainEngine = engineFor(plain);
    const auto watchedEngine = watchingEngineFor(watched);
    addInbox(watched);
    std::atomic<bool> stopped = false;
    std::atomic<int> late = 0;
    coordinator.setAfterSync([&](std::int64_t) {
        // Counts hook calls made after stop() has returned; the test expects none.
        late += stopped.load();
        return false;
    });

    coordinator.start();
    ASSERT_TRUE(statuses.waitFor(plain, Status::idle()));
    ASSERT_TRUE(statuses.waitFor(watched, Status::idle()));
    ASSERT_TRUE(watchedEngine->waitForWatches(1));

    // A second pass is inside a sync when stop comes.
    std::latch entered{1};
    std::latch released{1};
    plainEngine->script.sync.then([&] {
        entered.count_down();
        released.wait();
        return SyncResult{};
    });
    coordinator.trigger(plain, true);
    entered.wait();

    auto stopping = std::async(std::launch::async, [&] {
        coordinator.stop();
        stopped = true;
        // Read right after stop() returns, on the same thread, so the list shows what had been
        // reported by then. The closing idle proves that stop() waited for the run to finish.
        return statuses.of(plain);
    });
    released.count_down();
    // stop() waited for the engine call, which ignores its stop token here, and for the rest of that run.
    EXPECT_EQ(
        stopping.get(), (std::vector<Status>{Status::syncing(), Status::idle(), Status::syncing(), Status::idle()}));

    const auto reported = statuses.size();
    // Gives a stopped coordinator every reason to act: a trigger naming no account, then an hour
    // on the clock. No status, sleeper, watcher or network stream may result.
    coordinator.trigger(std::nullopt, true);
    clock->advance(1h);
    EXPECT_EQ(late.load(), 0);
    EXPECT_EQ(clock->waiters(), 0u);
    EXPECT_EQ(statuses.size(), reported);
    EXPECT_FALSE(coordinator.isWatching(watched));
    EXPECT_EQ(network->activeStreams(), 0u);
}

TEST_F(SyncCoordinatorTest, StopCancelsASyncBlockedInTheEngineWithoutCountingAFailure)
{
    const auto account = addAccount();
    const auto engine = engineFor(account);
    std::latch entered{1};
    engine->script.sync.then([&](std::stop_token stop) -> SyncResult {
        entered.count_down();
        FakeEngine::waitUntilStopped(stop);
    });
    coordinator.start();
    entered.wait();

    auto stopping = std::async(std::launch::async, [&] { coordinator.stop(); });

    ASSERT_EQ(stopping.wait_for(10s), std::future_status::ready);
    // A sync cancelled by stop reports neither idle nor retrying. The account keeps its state,
    // unlike after forget(), with no failure counted and no longer marked as running.
    EXPECT_EQ(statuses.of(account), std::vector<Status>{Status::syncing()});
    ASSERT_TRUE(coordinator.state(account));
    EXPECT_EQ(coordinator.state(account)->failures, 0);
    EXPECT_FALSE(coordinator.state(account)->running);
}

TEST_F(SyncCoordinatorTest, StartAfterStopRunsAgain)
{
    const auto account = addAccount();
    const auto engine = engineFor(account);
    coordinator.start();
    ASSERT_TRUE(statuses.waitFor(account, Status::idle()));
    coordinator.stop();

    // Given while stopped, and the clock has not moved, so the 300 s interval cannot be what makes
    // the second sync due.
    coordinator.trigger(account, true);
    coordinator.start();
    // A repeated start() changes nothing: one sleeper and two syncs in all show that no second
    // loop is running.
    coordinator.start();
    ASSERT_TRUE(statuses.waitFor(account, Status::idle(), 2));
    ASSERT_TRUE(clock->waitForWaiters(1));
    EXPECT_EQ(engine->calls().size(), 2u);
}

}  // namespace
}  // namespace corvane::testing
