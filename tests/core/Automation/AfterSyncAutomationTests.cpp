// The automation after a sync: the screener first, then the rules, and what the coordinator hears.
#include "AutomationStoreTest.h"
#include "Automation/AfterSyncAutomation.h"
#include "Automation/RuleStore.h"
#include "Automation/ScreenerStore.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Result = AfterSyncAutomation::Result;

// Sets up one account with the screener on, one blocked and one approved sender, and a rule that
// matches every address containing @. With a rule that broad, mail left unfiled shows that the
// screener or a cursor kept it from the rules.
class AfterSyncAutomationTest : public testing::AutomationStoreTest {
protected:
    void SetUp() override
    {
        account = addAccount(AccountKind::imap, "me@example.com");
        inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
        screened = addMailbox(account, "Screened Out");
        projects = addMailbox(account, "Projects");
        // Every message is flagged and filed in Projects by the rules.
        RuleStore(store).saveRule(MailRule{.name = "all",
                                      .accountId = account,
                                      .conditions = {{MailRule::Field::from, MailRule::Operator::contains, "@"}},
                                      .actions = {{MailRule::ActionKind::flag}, {MailRule::ActionKind::move, projects}}},
            clock->now());
        ScreenerStore(store).setScreener(account, true, clock->now());
        ScreenerStore(store).blockSender(account, "blocked@example.org", screened, clock->now());
        ScreenerStore(store).approveSender(account, "friend@example.org", clock->now());
    }

    // Each call builds a new automation, so progress from one run to the next cannot depend on a
    // member of the object.
    Result run() { return AfterSyncAutomation(store).run(account); }

    std::int64_t account = 0, inbox = 0, screened = 0, projects = 0;
};

TEST_F(AfterSyncAutomationTest, TheScreenerRunsFirstAndTheRulesOnlyOnWhatItLetThrough)
{
    // The first run places both cursors.
    addMailFrom(account, inbox, "friend@example.org");
    // The message is from an approved sender and matches the rule, yet nothing happens to it: mail
    // that is there before the first run counts as already handled.
    EXPECT_EQ(run(), (Result{0, 0}));
    EXPECT_FALSE(run().queuedActions());

    const std::int64_t friendly = addMailFrom(account, inbox, "friend@example.org");
    const std::int64_t stranger = addMailFrom(account, inbox, "stranger@example.org");
    const std::int64_t blocked = addMailFrom(account, inbox, "blocked@example.org");
    const Result result = run();
    // The 1 is the blocked message moved to Screened Out; holding the stranger's mail adds
    // nothing. The 2 are the flag and the move that the rule applied to the friendly message.
    EXPECT_EQ(result, (Result{1, 2}));
    EXPECT_TRUE(result.queuedActions());
    EXPECT_EQ(links(friendly), (Ids{projects}));
    // Held and blocked mail is the screener's: no rule touches it.
    EXPECT_EQ(links(stranger), (Ids{inbox}));
    EXPECT_EQ(screenerState(stranger), "pending");
    EXPECT_EQ(links(blocked), (Ids{screened}));
    // Only the friendly message is flagged, so the rule skipped the two others altogether and did
    // not merely fail to move them.
    EXPECT_EQ(integer("SELECT COUNT(*) FROM message WHERE is_flagged = 1"), 1);
    expectCountersAsRecounted({inbox, screened, projects});
    // Both cursors are past the three messages, so nothing is done twice.
    EXPECT_EQ(run(), (Result{0, 0}));
}

TEST_F(AfterSyncAutomationTest, AFailedScreeningCountsZeroAndTheRulesWaitForIt)
{
    // Places the cursors first; otherwise the message below would count as old mail and never be
    // screened.
    run();
    const std::int64_t message = addMailFrom(account, inbox, "stranger@example.org");
    // Makes each write of a screener state fail. A temporary trigger belongs to the connection
    // that created it, so the case relies on the automation writing through that same connection.
    write([](Connection& db) {
        db.execute("CREATE TEMP TRIGGER refuse_screening BEFORE UPDATE OF screener_state ON message "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    });
    // The error does not leave run() but counts as zero. The rules hold back too, since they would
    // otherwise file mail the screener has not judged.
    EXPECT_EQ(run(), (Result{0, 0}));
    EXPECT_EQ(screenerState(message), std::nullopt);
    EXPECT_EQ(links(message), (Ids{inbox}));

    write([](Connection& db) { db.execute("DROP TRIGGER refuse_screening"); });
    // The counts are zero again because holding a message is not counted. The pending state below
    // is the proof that the failed run left the message for the next one.
    EXPECT_EQ(run(), (Result{0, 0}));
    EXPECT_EQ(screenerState(message), "pending");
    EXPECT_EQ(links(message), (Ids{inbox}));
}

TEST_F(AfterSyncAutomationTest, MailStoredBetweenTheScreenerAndTheRulesWaitsForTheScreener)
{
    run();
    AfterSyncAutomation automation(store);
    std::int64_t stranger = 0;
    std::int64_t friendly = 0;
    automation.setBetweenStepsForTesting([&](std::int64_t) {
        // The callback is called in later runs as well; the id, zero until the first call, keeps
        // the mail from being added twice.
        if (!stranger) {
            // As the inbox watcher stores mail while the run is between its writes.
            stranger = addMailFrom(account, inbox, "stranger@example.org");
            friendly = addMailFrom(account, inbox, "friend@example.org");
        }
    });
    // The screener has already finished when the two messages arrive, so the rules must stop short
    // of them, even of the one from an approved sender.
    EXPECT_EQ(automation.run(account), (Result{0, 0}));
    EXPECT_EQ(links(stranger), (Ids{inbox}));
    EXPECT_EQ(links(friendly), (Ids{inbox}));

    // Now both are screened first. The 2 are the flag and the move of the friendly message.
    EXPECT_EQ(automation.run(account), (Result{0, 2}));
    EXPECT_EQ(screenerState(stranger), "pending");
    EXPECT_EQ(links(stranger), (Ids{inbox})) << "held, not filed by a rule";
    EXPECT_EQ(links(friendly), (Ids{projects}));
}

TEST_F(AfterSyncAutomationTest, ARunAskedForWhileOneIsGoingIsDoneByThatOne)
{
    run();
    const AfterSyncAutomation automation(store);
    // The callback is set on the copy only, while the nested call goes through the original. The
    // two must therefore share the record of which accounts are being run.
    AfterSyncAutomation copy = automation;
    std::int64_t friendly = 0;
    std::optional<Result> nested;
    copy.setBetweenStepsForTesting([&](std::int64_t) {
        // The callback comes again in the second round; nested is set by then, so no third message
        // or call follows.
        if (!nested) {
            friendly = addMailFrom(account, inbox, "friend@example.org");
            nested = automation.run(account);
        }
    });
    // The second round of the going run files the mail the nested call was for.
    EXPECT_EQ(copy.run(account), (Result{0, 2}));
    // The nested call returns with nothing done, and its work appears in the counts of the outer
    // run.
    EXPECT_EQ(nested, (Result{0, 0}));
    EXPECT_EQ(links(friendly), (Ids{projects}));
    EXPECT_EQ(automation.run(account), (Result{0, 0})) << "the account is free again";
}

}  // namespace
}  // namespace corvane
