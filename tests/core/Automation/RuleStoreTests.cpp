// Storing rules and their validation.
#include "AutomationStoreTest.h"
#include "Automation/RuleError.h"
#include "Automation/RuleStore.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using Field = MailRule::Field;
using Op = MailRule::Operator;
using Kind = MailRule::ActionKind;

// Checks what a rule must satisfy before it is stored, and what the store does with it afterwards.
// The fixture builds one account with mailboxes in the roles that matter as targets of a move or
// label, plus a second account with a folder of its own. The tests start from one small rule,
// change the part under test, and then either validate it directly or save it and compare the
// result with a fresh read of the table. Targets are named by mailbox ids, so they mean something
// only after SetUp has inserted the mailboxes.
class RuleStoreTest : public testing::AutomationStoreTest {
protected:
    void SetUp() override
    {
        account = addAccount(AccountKind::imap, "me@example.com");
        other = addAccount(AccountKind::imap, "other@example.com");
        inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
        archive = addMailbox(account, "Archive", MailboxRole::archive);
        folder = addMailbox(account, "Projects");
        label = addMailbox(account, "Tag", MailboxRole::custom, true);
        sent = addMailbox(account, "Sent", MailboxRole::sent);
        drafts = addMailbox(account, "Drafts", MailboxRole::drafts);
        trash = addMailbox(account, "Trash", MailboxRole::trash);
        spam = addMailbox(account, "Junk", MailboxRole::spam);
        // Same role as "Archive" above, but named "ALL". The validation cases accept a move to the
        // one and refuse a move to the other, so the role alone does not decide.
        allMail = addMailbox(account, "ALL", MailboxRole::archive);
        otherFolder = addMailbox(other, "Elsewhere");
    }

    // The name and the single condition are valid, so a case fails for what it changes and nothing
    // else. An empty forAccount makes a rule for all accounts.
    MailRule rule(std::vector<MailRule::Action> actions, std::optional<std::int64_t> forAccount)
    {
        return MailRule{.name = "Newsletters",
            .accountId = forAccount,
            .conditions = {{Field::from, Op::endsWith, "@news.example"}},
            .actions = std::move(actions)};
    }

    // Turns the exception into a value the table can compare, with nullopt for a rule that passes.
    // An exception of another type is not caught here and fails the test.
    std::optional<RuleError::Case> validationError(const MailRule& candidate)
    {
        try {
            RuleStore(store).validate(candidate);
            return std::nullopt;
        } catch (const RuleError& error) {
            return error.kind();
        }
    }

    std::int64_t account = 0, other = 0;
    std::int64_t inbox = 0, archive = 0, folder = 0, label = 0, sent = 0, drafts = 0, trash = 0, spam = 0,
                 allMail = 0, otherFolder = 0;
};

TEST_F(RuleStoreTest, ValidationReportsTheFirstFailingCheck)
{
    using E = RuleError::Case;
    // Whitespace alone counts as an empty value, just as " \t" counts as an empty name below.
    const MailRule::Condition blank{Field::subject, Op::contains, " \n"};
    struct Case {
        const char* name;
        MailRule rule;
        std::optional<E> expected;
    };
    const auto named = [&](MailRule r, std::string name) {
        r.name = std::move(name);
        return r;
    };
    const auto withConditions = [&](MailRule r, std::vector<MailRule::Condition> conditions) {
        r.conditions = std::move(conditions);
        return r;
    };
    // Several rules break more than one check, which fixes the order of the checks. The first has
    // a blank name, no conditions and no actions, yet reports emptyName. A move with neither
    // account nor target reports targetNeedsAccount, not invalidTarget.
    const std::vector<Case> cases{
        {"blank name before missing conditions", withConditions(named(rule({}, account), " \t"), {}), E::emptyName},
        {"no conditions", withConditions(rule({{Kind::flag}}, account), {}), E::noConditions},
        {"a blank value", withConditions(rule({{Kind::flag}}, account), {blank}), E::emptyConditionValue},
        {"an attachment condition may have any value",
            withConditions(rule({{Kind::flag}}, account), {{Field::hasAttachment, Op::contains, ""}}), std::nullopt},
        {"no actions", rule({}, account), E::noActions},
        {"a move for all accounts, even without target", rule({{Kind::move}}, std::nullopt), E::targetNeedsAccount},
        {"archive needs no account", rule({{Kind::archive}, {Kind::markRead}}, std::nullopt), std::nullopt},
        {"a move without target", rule({{Kind::move}}, account), E::invalidTarget},
        {"a move to a missing mailbox", rule({{Kind::move, 9999}}, account), E::invalidTarget},
        {"a move to another account's folder", rule({{Kind::move, otherFolder}}, account), E::invalidTarget},
        {"a move to a label", rule({{Kind::move, label}}, account), E::invalidTarget},
        {"a move to Sent", rule({{Kind::move, sent}}, account), E::invalidTarget},
        {"a move to Drafts", rule({{Kind::move, drafts}}, account), E::invalidTarget},
        {"a move to Trash", rule({{Kind::move, trash}}, account), E::deletingTarget},
        {"a move to Spam", rule({{Kind::move, spam}}, account), E::deletingTarget},
        {"a move to the all-mail mailbox", rule({{Kind::move, allMail}}, account), E::invalidTarget},
        {"a label on a plain folder", rule({{Kind::label, folder}}, account), E::invalidTarget},
        {"moves to inbox, archive and folders and a label pass",
            rule({{Kind::move, inbox}, {Kind::move, archive}, {Kind::move, folder}, {Kind::label, label}}, account),
            std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(validationError(test.rule), test.expected);
    }
}

TEST_F(RuleStoreTest, SavingAppendsNewRulesAndUpdatesStoredOnesInPlace)
{
    const RuleStore rules(store);
    const MailRule first = rules.saveRule(rule({{Kind::move, folder}}, account), clock->now());
    ASSERT_TRUE(first.id);
    EXPECT_EQ(first.sortOrder, 0);
    // Opens a gap so that the next position shows how it is derived: one above the highest stored
    // value gives 8, while counting the rows would give 1.
    sql("UPDATE rule SET sort_order = 7 WHERE id = " + std::to_string(*first.id));
    const MailRule second = rules.saveRule(rule({{Kind::flag}}, std::nullopt), clock->now());
    EXPECT_EQ(second.sortOrder, 8);
    // Compares the raw JSON, because stored rows depend on these exact keys and on the id being
    // written as a number.
    EXPECT_EQ(text("SELECT actions_json FROM rule WHERE id = " + std::to_string(*first.id)),
        R"([{"kind":"move","mailboxId":)" + std::to_string(folder) + "}]");
    EXPECT_EQ(text("SELECT is_advanced || ' ' || (created_at IS NOT NULL) FROM rule WHERE id = "
                  + std::to_string(*second.id)),
        "0 1");

    MailRule changed = first;
    changed.name = "  Renamed  ";
    // The position is not taken from a saved rule. The returned rule still equals the argument
    // with its 99, but the row keeps 7, so positions change through reorderRules instead.
    changed.sortOrder = 99;
    changed.enabled = false;
    EXPECT_EQ(rules.saveRule(changed, clock->now()), changed);
    const std::vector<MailRule> stored = rules.rules();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].name, "  Renamed  ");
    EXPECT_FALSE(stored[0].enabled);
    EXPECT_EQ(stored[0].sortOrder, 7);

    // A failed validation writes nothing.
    MailRule invalid = changed;
    // Trash is a deleting target, so validation throws before the update. The first rule, still in
    // front with position 7 against 8, must keep its move to the folder.
    invalid.actions = {{Kind::move, trash}};
    EXPECT_THROW(rules.saveRule(invalid, clock->now()), RuleError);
    EXPECT_EQ(rules.rules()[0].actions, changed.actions);
}

TEST_F(RuleStoreTest, ReorderingSwitchingAndDeletingChangeOnlyTheNamedRules)
{
    const RuleStore rules(store);
    std::vector<std::int64_t> ids;
    for (int index = 0; index < 4; ++index) {
        ids.push_back(*rules.saveRule(rule({{Kind::flag}}, account), clock->now()).id);
    }
    // The four rules start at positions 0 to 3. The list gives ids[2], ids[0] and ids[1] the
    // positions 0, 1 and 2; the unknown id changes no rule, and ids[3], which is not named, keeps
    // 3.
    rules.reorderRules({ids[2], ids[0], ids[1], 12345});
    rules.setRuleEnabled(ids[0], false);
    rules.deleteRule(ids[1]);
    std::vector<std::pair<std::int64_t, std::int64_t>> order;
    for (const MailRule& stored : rules.rules()) {
        order.emplace_back(*stored.id, stored.sortOrder);
    }
    // Deleting ids[1] leaves its position 2 empty: the remaining rules are not renumbered.
    EXPECT_EQ(order, (std::vector<std::pair<std::int64_t, std::int64_t>>{{ids[2], 0}, {ids[0], 1}, {ids[3], 3}}));
    EXPECT_FALSE(rules.rules()[1].enabled);
}

TEST_F(RuleStoreTest, ARowWithUnreadableActionsReadsWithoutThemButKeepsItsConditions)
{
    // Leaves out the account, the match mode and the other columns, so their defaults are read
    // back too. The action kind "delete" cannot be read, which must cost the rule its actions but
    // not its conditions.
    sql(R"(INSERT INTO rule (name, conditions_json, actions_json) VALUES ('old', )"
        R"('[{"field":"from","op":"contains","value":"x"}]', '[{"kind":"delete"}]'))");
    const std::vector<MailRule> stored = RuleStore(store).rules();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(stored[0].actions.empty());
    EXPECT_EQ(stored[0].conditions.size(), 1u);
    EXPECT_TRUE(stored[0].matchAll);
    EXPECT_EQ(stored[0].accountId, std::nullopt);
}

}  // namespace
}  // namespace corvane
