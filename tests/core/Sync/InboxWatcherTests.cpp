/*
 * Runs an inbox watcher on its own thread against a scripted engine and a manual clock, and judges
 * it by how long it sleeps. Tests queue pushes and fallback syncs before start, then alternate
 * sleep, which waits until the watcher is parked on the clock, with advance, which releases it.
 * Counters are steady once sleep returns, since the watcher cannot go on until time moves.
 */
#include "FakeWatchingEngine.h"
#include "Providers/MailServerError.h"
#include "Storage/AccountStore.h"
#include "StoreTest.h"
#include "Sync/InboxWatcher.h"
#include "Ingestion/Ingestion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>

namespace corvane::testing {
namespace {

using namespace std::chrono_literals;

class InboxWatcherTest : public StoreTest {
protected:
    // The links run on the watcher's thread, which is why the fields they touch are atomic. The
    // thread's lambda shares ownership of the watcher, keeping it alive until run returns.
    void start()
    {
        auto watcher = std::make_shared<InboxWatcher>(account, engine, store, clock, SyncCoordinator::Policy{},
            InboxWatcher::Links{
                .isOnline = [this] { return online.load(); },
                .afterSync =
                    [this](std::int64_t id) {
                        EXPECT_EQ(id, account);
                        ++hooks;
                        // The returned value tells the watcher whether the hook queued work, and
                        // so whether queueDue should follow.
                        return hookQueues.load();
                    },
                .queueDue =
                    [this](std::int64_t id) {
                        EXPECT_EQ(id, account);
                        ++queueDue;
                    },
            });
        thread = std::jthread([watcher](std::stop_token stop) { watcher->run(stop); });
    }

    // Waits for the watcher (or its push) to go to sleep on the clock; how long it sleeps.
    Clock::Duration sleep()
    {
        EXPECT_TRUE(clock->waitForWaiters(1));
        const auto deadlines = clock->deadlines();
        // With no waiter this gives zero, so the caller's comparison fails instead of front being
        // called on an empty list.
        return deadlines.empty() ? Clock::Duration::zero() : deadlines.front() - clock->now();
    }

    // A push that lasts long enough to count as healthy, then ends normally.
    void thenHealthyPush(std::chrono::seconds length = 20s)
    {
        // The push sleeps on the same clock, so sleep() reports its length just as it reports a
        // backoff.
        engine->thenPush([this, length](std::stop_token stop) { clock->sleepFor(length, stop); });
    }

    std::int64_t account
        = *AccountStore(store)
               .save(Account{
                   .kind = AccountKind::imap, .email = "a@example.org", .color = "teal", .createdAt = clock->now()})
               .id;
    std::shared_ptr<FakeWatchingEngine> engine = std::make_shared<FakeWatchingEngine>(account);
    std::atomic<bool> online = true;
    std::atomic<bool> hookQueues = false;
    std::atomic<int> hooks = 0;
    std::atomic<int> queueDue = 0;
    // Declared last: stopped and joined before everything it uses goes.
    std::jthread thread;
};

TEST_F(InboxWatcherTest, BrokenPushWaitsFiveSecondsMoreEachTimeUntilAPushEndsNormally)
{
    engine->inboxSync.alwaysThrow(MailServerError::unreachable("imap.example.org"));
    for (int failure = 0; failure < 3; ++failure) {
        engine->thenPushFails(MailServerError::unreachable("imap.example.org"));
    }
    thenHealthyPush();
    engine->thenPushFails(MailServerError::unreachable("imap.example.org"));
    start();

    for (const auto wait : {5s, 10s, 15s}) {
        EXPECT_EQ(sleep(), wait);
        clock->advance(wait);
    }
    // This is the healthy push itself, not a fourth backoff; the 1s pause after it shows the
    // orderly end, and the next failure starts again at 5s.
    EXPECT_EQ(sleep(), 20s);
    clock->advance(20s);
    EXPECT_EQ(sleep(), 1s);
    clock->advance(1s);
    EXPECT_EQ(sleep(), 5s);

    EXPECT_EQ(engine->watches(), 5);
    // One fallback sync for each of the four failed pushes, none for the healthy one.
    EXPECT_EQ(engine->inboxSyncs(), 4);
    // Only the orderly end ran the hook: every fallback sync failed.
    EXPECT_EQ(hooks.load(), 1);
}

TEST(InboxWatcherWaitTest, FailureWaitStopsGrowingAtTheInboxFallback)
{
    // Five seconds per failure, capped at 60: 11 failures give 55, and 40 give 60 rather than 200.
    const std::vector<std::pair<std::int64_t, double>> cases{{1, 5}, {2, 10}, {11, 55}, {12, 60}, {40, 60}};
    for (const auto& [failures, wait] : cases) {
        EXPECT_EQ(InboxWatcher::failureWait(failures, SyncCoordinator::Policy{}), wait) << failures;
    }
}

TEST_F(InboxWatcherTest, PushThatEndsAtOnceBacksOffLikeAFailedSyncInsteadOfReconnectingEverySecond)
{
    for (int end = 0; end < 3; ++end) {
        engine->thenPushEnds();
    }
    // Ten seconds is already long enough to count as healthy, so the next short end waits 30s
    // instead of going on to 240s.
    thenHealthyPush(10s);
    engine->thenPushEnds();
    start();

    for (const auto wait : {30s, 60s, 120s}) {
        EXPECT_EQ(sleep(), wait);
        clock->advance(wait);
    }
    EXPECT_EQ(sleep(), 10s);
    clock->advance(10s);
    EXPECT_EQ(sleep(), 1s);
    clock->advance(1s);
    EXPECT_EQ(sleep(), 30s);

    EXPECT_EQ(engine->watches(), 5);
    EXPECT_EQ(engine->inboxSyncs(), 0);
    // Short or long, each orderly end runs the hook, and none needs a fallback sync.
    EXPECT_EQ(hooks.load(), 5);
}

TEST(InboxWatcherWaitTest, ShortEndWaitFollowsTheSyncBackoff)
{
    // The wait doubles from 30s: the fifth end gives 30 × 16 = 480, and the sixth would give 960
    // but is held at 900.
    const std::vector<std::pair<std::int64_t, double>> cases{{1, 30}, {2, 60}, {5, 480}, {6, 900}, {20, 900}};
    for (const auto& [ends, wait] : cases) {
        EXPECT_EQ(InboxWatcher::shortEndWait(ends, SyncCoordinator::Policy{}), wait) << ends;
    }
}

TEST_F(InboxWatcherTest, OfflineOrBlockedWatcherLeavesTheEngineAloneAndLooksAgainEveryMinute)
{
    online = false;
    start();
    EXPECT_EQ(sleep(), 60s);
    clock->advance(60s);
    EXPECT_EQ(sleep(), 60s);

    // Both changes are made while the watcher sleeps, so at its next look the account problem
    // alone holds it back.
    Ingestion(store).setProblem(AccountProblem::passwordRejected, account);
    online = true;
    clock->advance(60s);
    EXPECT_EQ(sleep(), 60s);
    EXPECT_EQ(engine->watches(), 0);

    Ingestion(store).setProblem(std::nullopt, account);
    clock->advance(60s);
    EXPECT_TRUE(engine->waitForWatches(1));
    EXPECT_EQ(engine->inboxSyncs(), 0);
}

TEST_F(InboxWatcherTest, HookFollowsOrderlyEndsAndSuccessfulFallbacksAndItsQueueWakesTheCoordinator)
{
    hookQueues = true;
    engine->thenPushEnds();
    engine->thenPushFails(MailServerError::other("BYE"));
    engine->thenPushFails(MailServerError::other("BYE"));
    // These two results serve the two failed pushes in order: the first sync succeeds and runs the
    // hook, the second throws and does not.
    engine->inboxSync.thenReturn(SyncResult{.updated = 2});
    engine->inboxSync.thenThrow(MailServerError::unreachable("imap.example.org"));
    start();

    EXPECT_EQ(sleep(), 30s);
    EXPECT_EQ(hooks.load(), 1);
    EXPECT_EQ(queueDue.load(), 1);
    clock->advance(30s);
    EXPECT_EQ(sleep(), 5s);
    EXPECT_EQ(hooks.load(), 2);
    EXPECT_EQ(queueDue.load(), 2);
    clock->advance(5s);
    // The successful fallback did not reset the failure count, so the second broken push waits
    // 10s, not 5s.
    EXPECT_EQ(sleep(), 10s);
    EXPECT_EQ(hooks.load(), 2);
    EXPECT_EQ(queueDue.load(), 2);
}

TEST_F(InboxWatcherTest, HookThatQueuedNothingLeavesTheCoordinatorAsleep)
{
    engine->thenPushEnds();
    start();
    EXPECT_EQ(sleep(), 30s);
    EXPECT_EQ(hooks.load(), 1);
    EXPECT_EQ(queueDue.load(), 0);
}

TEST_F(InboxWatcherTest, CancelledWatcherEndsWithoutRunningTheHook)
{
    start();
    // Makes sure the stop arrives after a push has begun, not before the watcher has reached the
    // engine.
    ASSERT_TRUE(engine->waitForWatches(1));

    thread.request_stop();
    // Joining first means run has returned, so the counts below are final.
    thread.join();

    EXPECT_EQ(hooks.load(), 0);
    EXPECT_EQ(engine->watches(), 1);
    EXPECT_EQ(clock->waiters(), 0u);
}

}  // namespace
}  // namespace corvane::testing
