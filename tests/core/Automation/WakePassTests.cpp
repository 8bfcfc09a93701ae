// One pass of the wake loop: what it wakes, whom it wakes, and how long it then sleeps.
#include "Automation/FollowUpStore.h"
#include "Automation/SnoozeStore.h"
#include "Automation/WakePass.h"
#include "AutomationStoreTest.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;

// Times already past, due now or 300 ms away all give one second, so the wait is never zero or
// negative. Ten seconds passes through unchanged, while ten minutes, the largest time point and no
// due time at all give the upper limit of a minute.
TEST(WakePassSleepTest, ClampedBetweenOneSecondAndOneMinute)
{
    const auto now = std::chrono::system_clock::time_point(1'700'000'000s);
    const struct {
        std::optional<std::chrono::system_clock::time_point> next;
        std::chrono::system_clock::duration sleep;
    } cases[] = {
        {std::nullopt, 60s},
        {now + 300ms, 1s},
        {now - 1h, 1s},
        {now, 1s},
        {now + 10s, 10s},
        {now + 10min, 60s},
        {std::chrono::system_clock::time_point::max(), 60s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WakePass::sleepUntil(c.next, now), c.sleep);
    }
}

class WakePassTest : public testing::AutomationStoreTest { };

// Snoozes end at 5 s for the first two accounts and at 30 s for the third, with a reminder at 20 s
// between them. The clock is moved exactly onto each of these times, and each pass must report
// only what fell due and sleep until the next one. The pass is given no time of its own, so it
// depends on the clock being advanced first.
TEST_F(WakePassTest, WakesEachAccountOnceAndSleepsUntilTheNextDueTime)
{
    const std::int64_t first = addAccount(AccountKind::imap, "a@example.com");
    const std::int64_t second = addAccount(AccountKind::imap, "b@example.com");
    const std::int64_t third = addAccount(AccountKind::imap, "c@example.com");
    const std::int64_t firstInbox = addMailbox(first, "INBOX", MailboxRole::inbox);
    const std::int64_t secondInbox = addMailbox(second, "INBOX", MailboxRole::inbox);
    const std::int64_t thirdInbox = addMailbox(third, "INBOX", MailboxRole::inbox);
    const SnoozeStore snoozes(store);
    // Three of the four messages belong to the first account, yet it may appear only once in the
    // result.
    snoozes.snooze({addMessage(first, true, {firstInbox}), addMessage(first, true, {firstInbox}),
                       addMessage(first, true, {firstInbox}), addMessage(second, true, {secondInbox})},
        clock->now() + 5s, clock->now());
    snoozes.snooze({addMessage(third, true, {thirdInbox})}, clock->now() + 30s, clock->now());
    MIME::OutgoingMessage outgoing;
    outgoing.messageId = "<m@example.com>";
    // The reminder is due 20 seconds after the start.
    write([&](Connection& db) { FollowUpStore::insertFollowUp(db, first, outgoing, clock->now(), 20, clock->now()); });

    WakePass::Result result = WakePass::run(store);
    EXPECT_TRUE(result.accountsToWake.empty());
    EXPECT_FALSE(result.followUpsChanged);
    EXPECT_EQ(result.sleep, 5s);

    clock->advance(5s);
    result = WakePass::run(store);
    EXPECT_EQ(result.accountsToWake, (std::set<std::int64_t>{first, second}));
    EXPECT_FALSE(result.followUpsChanged);
    // The reminder is due 15 s on, before the last snooze.
    EXPECT_EQ(result.sleep, 15s);

    clock->advance(15s);
    result = WakePass::run(store);
    // A due reminder is reported by its own flag and wakes no account.
    EXPECT_TRUE(result.accountsToWake.empty());
    EXPECT_TRUE(result.followUpsChanged);
    EXPECT_EQ(result.sleep, 10s);

    clock->advance(10s);
    result = WakePass::run(store);
    EXPECT_EQ(result.accountsToWake, std::set<std::int64_t>{third});
    EXPECT_FALSE(result.followUpsChanged);
    // Nothing is pending any more, so the sleep is the upper limit.
    EXPECT_EQ(result.sleep, 60s);
}

}  // namespace
}  // namespace corvane
