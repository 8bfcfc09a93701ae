// The rule editor's draft: the edits that keep a rule consistent, and the targets it offers.
#include "Automation/RuleDraft.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using Kind = MailRule::ActionKind;

Mailbox box(std::int64_t id, std::int64_t account, const std::string& name, MailboxRole role, bool isLabel = false,
    const std::string& remoteId = {})
{
    return Mailbox(id, account, remoteId.empty() ? name : remoteId, name, std::nullopt, role, isLabel);
}

std::vector<AccountTree> trees()
{
    AccountTree first{.account = {}, .mailboxes = {}};
    first.account.id = 1;
    first.mailboxes = {box(10, 1, "INBOX", MailboxRole::inbox), box(11, 1, "Drafts", MailboxRole::drafts),
        box(12, 1, "Sent", MailboxRole::sent), box(13, 1, "Archive", MailboxRole::archive),
        box(14, 1, "Junk", MailboxRole::spam), box(15, 1, "Trash", MailboxRole::trash),
        box(16, 1, "All Mail", MailboxRole::custom, false, "ALL"), box(17, 1, "Work", MailboxRole::custom),
        box(18, 1, "Work/Reports", MailboxRole::custom), box(19, 1, "Important", MailboxRole::custom, true),
        box(20, 1, "Receipts", MailboxRole::custom, true)};
    AccountTree second{.account = {}, .mailboxes = {box(30, 2, "INBOX", MailboxRole::inbox)}};
    second.account.id = 2;
    return {first, second};
}

std::vector<std::int64_t> ids(const std::vector<Mailbox>& mailboxes)
{
    std::vector<std::int64_t> ids;
    for (const Mailbox& mailbox : mailboxes) {
        ids.push_back(*mailbox.id);
    }
    return ids;
}

TEST(RuleDraftTest, TheNewRuleIsUnnamedForAllAccountsFromContainsNothingThenMarkRead)
{
    const MailRule rule = RuleDraft::newRule();
    EXPECT_FALSE(rule.id);
    EXPECT_EQ(rule.name, "");
    EXPECT_FALSE(rule.accountId);
    EXPECT_TRUE(rule.matchAll);
    EXPECT_EQ(rule.conditions, (std::vector<MailRule::Condition>{{MailRule::Field::from, MailRule::Operator::contains, ""}}));
    EXPECT_EQ(rule.actions, (std::vector<MailRule::Action>{{Kind::markRead, std::nullopt}}));
    EXPECT_TRUE(rule.enabled);
    EXPECT_FALSE(rule.stopProcessing);
}

TEST(RuleDraftTest, AnotherAccountClearsOnlyTheTargetsOfMovesAndLabels)
{
    MailRule rule = RuleDraft::newRule();
    rule.accountId = 1;
    rule.actions = {{Kind::move, 17}, {Kind::label, 19}, {Kind::archive, 5}, {Kind::flag, 6}};
    RuleDraft draft(rule);
    draft.setAccount(1);
    EXPECT_EQ(draft.rule().actions, rule.actions) << "the same account changes nothing";
    draft.setAccount(2);
    EXPECT_EQ(draft.rule().actions,
        (std::vector<MailRule::Action>{{Kind::move, std::nullopt}, {Kind::label, std::nullopt}, {Kind::archive, 5},
            {Kind::flag, 6}}));
    draft.setAccount(std::nullopt);
    EXPECT_FALSE(draft.rule().accountId);
}

TEST(RuleDraftTest, AnotherKindDropsTheTargetAndTheSameKindKeepsIt)
{
    MailRule rule = RuleDraft::newRule();
    rule.actions = {{Kind::move, 17}};
    RuleDraft draft(rule);
    draft.setActionKind(0, Kind::move);
    EXPECT_EQ(draft.rule().actions[0].mailboxId, 17);
    draft.setActionKind(0, Kind::label);
    EXPECT_EQ(draft.rule().actions[0], (MailRule::Action{Kind::label, std::nullopt}));
    draft.setActionTarget(0, 19);
    EXPECT_EQ(draft.rule().actions[0].mailboxId, 19);
    draft.setActionKind(7, Kind::flag);
    draft.setActionTarget(7, 1);
    EXPECT_EQ(draft.rule().actions.size(), 1u) << "out-of-range rows change nothing";
}

TEST(RuleDraftTest, TheLastConditionAndActionStayAndRowsShiftUpOnRemoval)
{
    RuleDraft draft(RuleDraft::newRule());
    EXPECT_FALSE(draft.canRemoveCondition());
    draft.removeCondition(0);
    EXPECT_EQ(draft.rule().conditions.size(), 1u);

    draft.addCondition();
    EXPECT_TRUE(draft.canRemoveCondition());
    EXPECT_EQ(draft.rule().conditions[1],
        (MailRule::Condition{MailRule::Field::subject, MailRule::Operator::contains, ""}));
    draft.setCondition(1, {MailRule::Field::to, MailRule::Operator::endsWith, "@example.org"});
    draft.removeCondition(0);
    EXPECT_EQ(draft.rule().conditions,
        (std::vector<MailRule::Condition>{{MailRule::Field::to, MailRule::Operator::endsWith, "@example.org"}}));

    EXPECT_FALSE(draft.canRemoveAction());
    draft.addAction();
    EXPECT_EQ(draft.rule().actions[1], (MailRule::Action{Kind::flag, std::nullopt}));
    draft.removeAction(0);
    EXPECT_EQ(draft.rule().actions, (std::vector<MailRule::Action>{{Kind::flag, std::nullopt}}));
    EXPECT_FALSE(draft.canRemoveAction());
}

TEST(RuleDraftTest, MovesOfferEveryFolderARuleMayFileToAndLabelsEveryLabel)
{
    // Sent is offered (a save names why it cannot be a target); never drafts, junk, trash, all
    // mail or labels.
    EXPECT_EQ(ids(RuleDraft::folders(trees(), 1)), (std::vector<std::int64_t>{10, 12, 13, 17, 18}));
    EXPECT_EQ(ids(RuleDraft::labels(trees(), 1)), (std::vector<std::int64_t>{19, 20}));
    EXPECT_EQ(ids(RuleDraft::folders(trees(), 2)), (std::vector<std::int64_t>{30}));
    EXPECT_TRUE(RuleDraft::labels(trees(), 2).empty());
    for (const std::optional<std::int64_t> account : {std::optional<std::int64_t>(), std::optional<std::int64_t>(9)}) {
        EXPECT_TRUE(RuleDraft::folders(trees(), account).empty());
        EXPECT_TRUE(RuleDraft::labels(trees(), account).empty());
    }
}

}  // namespace
}  // namespace corvane
