// Running rules over inbox mail through the offline queue.
#include "AutomationStoreTest.h"
#include "Automation/AutomationSettings.h"
#include "Automation/RuleStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using Field = MailRule::Field;
using Op = MailRule::Operator;
using Kind = MailRule::ActionKind;
using Counts = RuleStore::RuleRun;

class RuleRunTest : public testing::AutomationStoreTest {
protected:
    void SetUp() override
    {
        account = addAccount(AccountKind::imap, "me@example.com");
        inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
        archive = addMailbox(account, "Archive", MailboxRole::archive);
        projects = addMailbox(account, "Projects");
        label = addMailbox(account, "Tag", MailboxRole::custom, true);
    }

    // Saved through validation, for this account unless told otherwise.
    std::int64_t addRule(std::vector<MailRule::Action> actions, const std::string& fromContains = "news",
        bool stopProcessing = false, std::optional<std::int64_t> forAccount = std::nullopt, bool everyAccount = false)
    {
        const MailRule saved = RuleStore(store).saveRule(
            MailRule{.name = "rule",
                .accountId = everyAccount ? std::nullopt : std::optional(forAccount.value_or(account)),
                .conditions = {{Field::from, Op::contains, fromContains}},
                .actions = std::move(actions),
                .stopProcessing = stopProcessing},
            clock->now());
        return *saved.id;
    }

    std::int64_t newsletter(std::int64_t mailbox = 0) { return addMailFrom(account, mailbox ? mailbox : inbox, "news@shop.example"); }

    Counts newMailRun() { return RuleStore(store).applyRulesToNewMail(account); }

    std::optional<std::int64_t> cursor()
    {
        return read([&](Connection& db) {
            return AutomationSettings::integer(db, AutomationSettings::rulesCursorKey(account));
        });
    }

    // Places the cursor over the mail stored so far.
    void firstRun() { EXPECT_EQ(newMailRun(), (Counts{0, 0})); }

    std::int64_t account = 0, inbox = 0, archive = 0, projects = 0, label = 0;
};

TEST_F(RuleRunTest, TheFirstNewMailRunOnlyPlacesTheCursorAndEachLaterRunTakesWhatCameAfter)
{
    addRule({{Kind::flag}});
    const std::int64_t old = newsletter();
    firstRun();
    EXPECT_EQ(cursor(), old);
    EXPECT_TRUE(rows().empty());

    const std::int64_t fresh = newsletter();
    newsletter(projects);
    const std::int64_t held = newsletter();
    sql("UPDATE message SET screener_state = 'pending' WHERE id = " + std::to_string(held));
    EXPECT_EQ(newMailRun(), (Counts{1, 1}));
    EXPECT_EQ(cursor(), held);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(entry(*rows()[0].id)->messageId, fresh);

    // The cursor advanced once: the same mail is never run over again.
    EXPECT_EQ(newMailRun(), (Counts{0, 0}));
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(RuleRunTest, ACursorThatIsNoPlainNumberCountsAsNone)
{
    addRule({{Kind::flag}});
    for (const char* value : {"\"12\"", "1 2", "", "0x10", "+-3"}) {
        SCOPED_TRACE(value);
        const std::int64_t message = newsletter();
        write([&](Connection& db) { AutomationSettings::write(db, AutomationSettings::rulesCursorKey(account), value); });
        EXPECT_EQ(newMailRun(), (Counts{0, 0}));
        EXPECT_EQ(cursor(), message);
    }
    write([&](Connection& db) { AutomationSettings::write(db, AutomationSettings::rulesCursorKey(account), "+0"); });
    EXPECT_EQ(newMailRun(), (Counts{5, 5}));
}

TEST_F(RuleRunTest, ActionsGoThroughTheQueueInOrderWithTheMoveLastAndCountersAsARecount)
{
    addRule({{Kind::move, projects}, {Kind::markRead}, {Kind::label, label}});
    addRule({{Kind::archive}, {Kind::flag}});
    firstRun();
    const std::int64_t message = newsletter();
    addMailFrom(account, inbox, "friend@example.org");

    EXPECT_EQ(newMailRun(), (Counts{1, 4}));
    EXPECT_EQ(queuedActionsOf(account),
        (std::vector<MailAction>{MailAction::setSeen(true), MailAction::label(label), MailAction::setFlagged(true),
            MailAction::move(inbox, projects)}));
    EXPECT_EQ(links(message), (Ids{projects, label}));
    EXPECT_TRUE(isSeen(message));
    expectCountersAsRecounted({inbox, archive, projects, label});
}

TEST_F(RuleRunTest, StopProcessingAndAMoveOntoTheInboxLimitWhatIsQueued)
{
    addRule({{Kind::label, label}}, "news", true);
    addRule({{Kind::markRead}});
    addRule({{Kind::move, inbox}}, "friend");
    firstRun();
    newsletter();
    addMailFrom(account, inbox, "friend@example.org");

    // The newsletter gets the label alone; the friend's move into the inbox it is in queues nothing
    // but still counts as a match.
    EXPECT_EQ(newMailRun(), (Counts{2, 1}));
    EXPECT_EQ(queuedActionsOf(account), (std::vector<MailAction>{MailAction::label(label)}));
}

TEST_F(RuleRunTest, ATargetDeletedOrTakenToAnotherAccountIsSkippedWhileTheOtherActionsApply)
{
    const std::int64_t other = addAccount(AccountKind::imap, "other@example.com");
    struct Case {
        const char* name;
        std::string change;
    };
    const std::vector<Case> cases{
        {"deleted", "DELETE FROM mailbox WHERE id = "},
        {"moved to another account", "UPDATE mailbox SET account_id = " + std::to_string(other) + " WHERE id = "},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        sql("DELETE FROM rule; DELETE FROM pending_op");
        const std::int64_t doomed = addMailbox(account, std::string("Doomed ") + test.name);
        const std::int64_t doomedLabel = addMailbox(account, std::string("Doomed label ") + test.name,
            MailboxRole::custom, true);
        addRule({{Kind::move, doomed}, {Kind::flag}, {Kind::label, doomedLabel}});
        addRule({{Kind::label, label}});
        firstRun();
        sql(test.change + std::to_string(doomed));
        sql(test.change + std::to_string(doomedLabel));
        const std::int64_t message = newsletter();

        EXPECT_EQ(newMailRun(), (Counts{1, 2}));
        EXPECT_EQ(queuedActionsOf(account),
            (std::vector<MailAction>{MailAction::setFlagged(true), MailAction::label(label)}));
        EXPECT_EQ(links(message), (Ids{inbox, label}));
    }
}

TEST_F(RuleRunTest, AMessageWhoseActionsCannotBeQueuedIsRolledBackAloneAndTheCursorStillMoves)
{
    addRule({{Kind::markRead}, {Kind::move, projects}});
    firstRun();
    const std::int64_t first = newsletter();
    const std::int64_t refused = newsletter();
    const std::int64_t last = newsletter();
    write([&](Connection& db) {
        db.execute("CREATE TEMP TRIGGER refuse_one BEFORE INSERT ON pending_op "
                   "WHEN json_extract(NEW.payload, '$.messageId') = "
            + std::to_string(refused) + " AND NEW.op = 'move' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    });

    EXPECT_EQ(newMailRun(), (Counts{3, 4}));
    EXPECT_EQ(cursor(), last);
    EXPECT_TRUE(isSeen(first));
    EXPECT_TRUE(isSeen(last));
    // Its read mark went back with its move.
    EXPECT_FALSE(isSeen(refused));
    EXPECT_EQ(links(refused), (Ids{inbox}));
    for (const PendingOperation& row : rows()) {
        EXPECT_NE(entry(*row.id)->messageId, refused);
    }
    expectCountersAsRecounted({inbox, projects});
}

TEST_F(RuleRunTest, AnInboxRunTakesTheWholeInboxForOneRuleOrAllAndLeavesTheCursor)
{
    const std::int64_t second = addAccount(AccountKind::imap, "second@example.com");
    const std::int64_t secondInbox = addMailbox(second, "INBOX", MailboxRole::inbox);
    addRule({{Kind::label, label}}, "news", true);
    const std::int64_t flagging = addRule({{Kind::flag}});
    const std::int64_t everywhere = addRule({{Kind::markRead}}, "news", false, std::nullopt, true);
    const std::int64_t disabled = addRule({{Kind::archive}});
    RuleStore(store).setRuleEnabled(disabled, false);
    newsletter();
    newsletter();
    addMailFrom(second, secondInbox, "news@shop.example");
    const RuleStore rules(store);

    EXPECT_EQ(rules.applyRulesToInbox(std::nullopt, disabled), (Counts{0, 0}));
    // One rule runs even on mail an earlier rule would have claimed, and only on its own account.
    EXPECT_EQ(rules.applyRulesToInbox(std::nullopt, flagging), (Counts{2, 2}));
    // A rule for every account runs on each.
    EXPECT_EQ(rules.applyRulesToInbox(std::nullopt, everywhere), (Counts{3, 3}));
    // All rules: the first claims the newsletters of this account.
    EXPECT_EQ(rules.applyRulesToInbox(account, std::nullopt), (Counts{2, 2}));
    EXPECT_EQ(cursor(), std::nullopt);
}

TEST_F(RuleRunTest, ARunHandlesAtMostTheFiveThousandLowestIds)
{
    addRule({{Kind::flag}});
    write([&](Connection& db) {
        db.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5002) "
                   "INSERT INTO message (account_id, remote_id, from_addr, date) "
                   "SELECT ?, 'bulk' || i, 'news@shop.example', '2025-01-01 00:00:00.000' FROM n",
            account);
        db.execute("INSERT INTO message_mailbox (message_id, mailbox_id) SELECT id, ? FROM message", inbox);
    });
    EXPECT_EQ(RuleStore(store).applyRulesToInbox(account, std::nullopt), (Counts{5000, 5000}));
    EXPECT_EQ(integer("SELECT COUNT(*) FROM message WHERE is_flagged = 0"), 2);
    EXPECT_EQ(integer("SELECT MIN(id) FROM message WHERE is_flagged = 0"), 5001);
}

}  // namespace
}  // namespace corvane
