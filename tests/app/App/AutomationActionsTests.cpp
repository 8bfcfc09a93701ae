// The model's automation commands on a seeded database: what reaches the store, the notices, the
// selection afterwards and the sidebar's screener values.
#include "App/AppModel.h"
#include "Automation/RuleStore.h"
#include "Automation/ScreenerStore.h"
#include "QtEventLoop.h"
#include "StartedModel.h"
#include "Queue/QueueStore.h"
#include "Storage/MessageStore.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace corvane::testing {
namespace {

// Each test starts from one account with an inbox and an archive folder. Commands go through the
// model, while results are mostly read back from the same store, so a test sees what was written
// and not just what the model believes.
class AutomationActionsTest : public StartedModel {
protected:
    void SetUp() override
    {
        startModel();
        account = addAccount("me@example.com");
        inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
        archive = addMailbox(account, "Archive", MailboxRole::archive);
        settle();
    }

    AutomationActions& automation() { return model->automation(); }
    ScreenerStore screener() { return ScreenerStore(*store); }

    // Runs the event loop until the command's answer has changed the revision.
    void waitForRevision(std::int64_t before)
    {
        // The wait accepts any rise, and the check after it demands exactly one step, so a command
        // that raised the revision twice fails here. Callers must read the revision before they
        // give the command. For a second command in the same test they pass the first reading plus
        // one.
        EXPECT_TRUE(processEventsUntil([&] { return automation().automationRevision() > before; }));
        EXPECT_EQ(automation().automationRevision(), before + 1);
    }

    // Returns at once if a notice is already showing, so a test that waits for a second notice has
    // to clear the first. After a timeout the result is an empty string, which fails the caller's
    // comparison instead of dereferencing an empty optional.
    QString waitForNotice()
    {
        EXPECT_TRUE(processEventsUntil([&] { return model->notices().notice().has_value(); }));
        return model->notices().notice() ? model->notices().notice()->text : QString();
    }

    // Held mail of one sender, shown in the screener list.
    std::vector<std::int64_t> heldMail(const std::string& from, int count)
    {
        // The screener is switched on before the messages are added, and a single screening pass
        // follows when all of them are stored. The returned ids are in the order of insertion.
        // Calling this again for another sender of the same account is fine.
        screener().setScreener(account, true, clock->now());
        std::vector<std::int64_t> ids;
        for (int index = 0; index < count; ++index) {
            ids.push_back(addMessage(account, inbox, [&](Message& m) { m.fromAddr = from; }));
        }
        screener().screenNewMail(account, clock->now());
        return ids;
    }

    // The id must belong to a stored message, since the optional is dereferenced without a check.
    Message stored(std::int64_t id) { return *MessageStore(*store).message(id); }

    std::int64_t account = 0, inbox = 0, archive = 0;
};

TEST_F(AutomationActionsTest, TheSidebarShowsWaitingSendersAndWhetherTheScreenerIsInUse)
{
    EXPECT_FALSE(model->sidebar().screenerInUse());
    heldMail("Åsa@x.example", 2);
    addMessage(account, inbox, [](Message& m) { m.fromAddr = "bo@x.example"; });
    // This message came after the pass made in heldMail, so it needs a screening pass of its own.
    screener().screenNewMail(account, clock->now());
    settle();
    EXPECT_TRUE(model->sidebar().screenerInUse());
    // Senders are counted, not messages: two held messages from one sender and one from another
    // make 2, not 3.
    EXPECT_EQ(model->sidebar().screenerPendingCount(), 2);
}

TEST_F(AutomationActionsTest, ApprovingInTheScreenerListSelectsThePastTheSendersMessages)
{
    const std::vector<std::int64_t> held = heldMail("åsa@x.example", 2);
    const std::int64_t other = heldMail("bo@x.example", 1).front();
    model->list().setSelection(MailboxSelection::screener());
    // Two rows of the sender to be approved come first and another sender's row last, so the row
    // right after the selected one is not a valid next selection.
    show({held[0], held[1], other});
    model->list().setSelectedMessageIds({held[0]});
    const std::int64_t revision = automation().automationRevision();

    automation().approveSender(stored(held[0]));
    waitForRevision(revision);
    // Approving takes held[1] out of the list together with held[0], so the selection has to skip
    // it and land on the other sender's message.
    EXPECT_EQ(model->list().selectedMessageIds(), (std::set<std::int64_t>{other}));
    EXPECT_EQ(model->notices().notice()->text, qtTrId("screener.approved ").arg("åsa@x.example"));
    EXPECT_EQ(model->notices().notice()->style, Notice::Style::success);
    // Only held[0] was passed in, yet held[1] has lost its pending state too: the decision covers
    // the sender, not the single message.
    EXPECT_EQ(screener().screenerState(held[1]), std::nullopt);

    // From an inbox the approved message stays selected.
    model->list().setSelection(MailboxSelection::mailbox(inbox));
    automation().approveSender(stored(other));
    waitForRevision(revision + 1);
    EXPECT_EQ(model->list().selectedMessageIds(), (std::set<std::int64_t>{other}));
}

TEST_F(AutomationActionsTest, TheNextSelectionIsTheListsAsItWasWhenTheSenderWasDecided)
{
    for (const bool approve : {true, false}) {
        SCOPED_TRACE(approve ? "approve" : "block");
        const std::string sender = approve ? "åsa@x.example" : "spam@x.example";
        const std::vector<std::int64_t> held = heldMail(sender, 2);
        const std::int64_t other = heldMail("bo" + std::to_string(approve) + "@x.example", 1).front();
        model->list().setSelection(MailboxSelection::screener());
        show({held[0], held[1], other});
        model->list().setSelectedMessageIds({held[0]});
        const std::int64_t revision = automation().automationRevision();

        if (approve) {
            automation().approveSender(stored(held[0]));
        } else {
            // The folder is given directly, so this turn goes straight to blocking without the
            // question for a folder.
            automation().confirmBlock({.accountId = account, .address = sender, .messageId = held[0]}, archive);
        }
        // The decision is written; the list's new rows arrive before its answer does.
        const auto decided = [&] {
            // An approved message has no state and a blocked one has the state blocked. Both
            // differ from pending, so one condition serves both turns.
            return screener().screenerState(held[1])
                != std::optional<Screener::Decision>(Screener::Decision::pending);
        };
        // The loop sleeps and does not run the event loop, so the write can be seen in the store
        // while the command's answer stays undelivered. It gives up after 1000 tries of 10 ms,
        // about ten seconds.
        for (int tries = 0; tries < 1000 && !decided(); ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(decided());
        // From here the list no longer has the row that was selected. A next selection worked out
        // only when the answer arrives could not find its starting point.
        show({other});
        waitForRevision(revision);
        EXPECT_EQ(model->list().selectedMessageIds(), (std::set<std::int64_t>{other}));
    }
}

TEST_F(AutomationActionsTest, BlockingWithoutAFolderAsksForOneAndTheAnswerBlocksIntoIt)
{
    const std::vector<std::int64_t> held = heldMail("spam@x.example", 2);
    model->list().setSelection(MailboxSelection::screener());
    show(held);
    const std::int64_t revision = automation().automationRevision();

    // The account has no folder for blocked mail yet, so the command answers with a request
    // instead of blocking.
    automation().blockSender(stored(held[0]));
    ASSERT_TRUE(processEventsUntil([&] { return automation().screenerBlockRequest().has_value(); }));
    EXPECT_EQ(*automation().screenerBlockRequest(),
        (ScreenerBlockRequest{.accountId = account, .address = "spam@x.example", .messageId = held[0]}));
    // Asking is not a change: the revision, the notice and the stored setting all stay as they
    // were until the request is confirmed.
    EXPECT_EQ(automation().automationRevision(), revision);
    EXPECT_FALSE(model->notices().notice());
    EXPECT_EQ(screener().screenerSettings(account).blockedFolderId, std::nullopt);

    automation().confirmBlock(*automation().screenerBlockRequest(), archive);
    waitForRevision(revision);
    EXPECT_EQ(model->notices().notice()->text, qtTrId("screener.blocked ").arg("spam@x.example", qtTrId("mailbox.archive")));
    // Both rows were from the blocked sender, so nothing is left to select.
    EXPECT_TRUE(model->list().selectedMessageIds().empty());
    EXPECT_EQ(screener().screenerState(held[1]), Screener::Decision::blocked);
    // The two queued actions match the two held messages.
    EXPECT_EQ(QueueStore(*store).queuedActions(account).size(), 2u);
}

TEST_F(AutomationActionsTest, ARefusedFolderShowsItsFailureAndStillRaisesTheRevision)
{
    const std::int64_t revision = automation().automationRevision();
    // The inbox belongs to the account but is not accepted as the folder for blocked mail. The
    // revision rises all the same, which is why the usual wait works for a failure too.
    automation().setScreenerFolder(account, inbox);
    waitForRevision(revision);
    EXPECT_EQ(model->notices().notice()->text, qtTrId("screener.error.folder"));
    EXPECT_EQ(model->notices().notice()->style, Notice::Style::failure);
    EXPECT_EQ(screener().screenerSettings(account).blockedFolderId, std::nullopt);
}

TEST_F(AutomationActionsTest, RunningRulesNowCountsTheMatchedMessagesOrReportsTheFailure)
{
    RuleStore(*store).saveRule(MailRule{.name = "all",
                                   .conditions = {{MailRule::Field::subject, MailRule::Operator::contains, "subject"}},
                                   .actions = {{MailRule::ActionKind::flag}}},
        clock->now());
    addMessage(account, inbox);
    addMessage(account, inbox);
    const std::int64_t revision = automation().automationRevision();
    automation().runRulesNow(std::nullopt);
    // The count is passed twice: once to choose the plural form and once, formatted for the
    // locale, to fill the placeholder.
    EXPECT_EQ(waitForNotice(), qtTrId("rules.ran ", 2).arg(QLocale().toString(2)));
    EXPECT_EQ(QueueStore(*store).queuedActions(account).size(), 2u);
    // A run leaves the revision alone, so its end can only be awaited through the notice.
    EXPECT_EQ(automation().automationRevision(), revision);

    // Without its table the run fails as a whole.
    store->database()->writer().write([](Connection& db) { db.execute("ALTER TABLE rule RENAME TO rule_away"); });
    // Without this the next wait would return at once with the notice of the first run.
    model->notices().setNotice(std::nullopt);
    automation().runRulesNow(std::nullopt);
    EXPECT_EQ(waitForNotice(), qtTrId("rules.error.run"));
    EXPECT_EQ(model->notices().notice()->style, Notice::Style::failure);
}

TEST_F(AutomationActionsTest, SwitchingOffTheLastScreenerLeavesTheScreenerList)
{
    const std::int64_t revision = automation().automationRevision();
    automation().setScreener(account, true);
    waitForRevision(revision);
    EXPECT_TRUE(model->sidebar().screenerInUse());
    model->list().setSelection(MailboxSelection::screener());

    automation().setScreener(account, false);
    // The second command is measured from the revision that the first one left behind.
    waitForRevision(revision + 1);
    // The sidebar's reading after the first commit may still arrive and show the screener a
    // moment longer; the reading after the second one leaves it out.
    EXPECT_TRUE(processEventsUntil([&] { return !model->sidebar().screenerInUse(); }));
    // No account uses the screener any longer, so the list that was showing it falls back to the
    // unified inbox.
    EXPECT_EQ(model->list().selection(), MailboxSelection::unifiedInbox());
}

TEST_F(AutomationActionsTest, ARefusedRuleNamesItsReasonAndADatabaseFailureDoesNot)
{
    const MailRule valid{.name = "n",
        .accountId = account,
        .conditions = {{MailRule::Field::from, MailRule::Operator::contains, "x"}},
        .actions = {{MailRule::ActionKind::move, archive}}};
    MailRule refused = valid;
    // The sum is larger than either mailbox id, so the move points at a mailbox that does not
    // exist.
    refused.actions = {{MailRule::ActionKind::move, inbox + archive + 100}};
    struct Case {
        const char* name;
        MailRule rule;
        bool failWrites;
        std::optional<QString> expected;
    };
    // The order matters: the trigger made for the last case stays in the database and would refuse
    // the inserts of any case after it. That case reuses the valid rule, so its error can only
    // come from the write.
    const std::vector<Case> cases{
        {"saved", valid, false, std::nullopt},
        {"refused target", refused, false, qtTrId("rules.error.invalidTarget")},
        {"database failure", valid, true, qtTrId("rules.error.save")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        if (test.failWrites) {
            store->database()->writer().write([](Connection& db) {
                db.execute("CREATE TRIGGER refuse_rules BEFORE INSERT ON rule BEGIN SELECT RAISE(ABORT, 'no'); END");
            });
        }
        // The outer optional says whether an answer has come, the inner one holds the error text.
        // A successful save answers with an empty inner value, which a single optional could not
        // tell from no answer.
        std::optional<std::optional<QString>> answer;
        automation().saveRule(test.rule, [&](std::optional<QString> error) { answer = std::move(error); });
        ASSERT_TRUE(processEventsUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, test.expected);
    }
}

}  // namespace
}  // namespace corvane::testing
