// The rules pane's logic over a started model: how rules read, the pane's list with switching,
// deleting and reordering, and the editor's saves with the reason a rule is refused.
#include "App/AppModel.h"
#include "App/Rules/RuleEditing.h"
#include "App/Rules/RuleText.h"
#include "App/Translations.h"
#include "Automation/RuleStore.h"
#include "Database/Connection.h"
#include "QtEventLoop.h"
#include "StartedModel.h"
#include "Storage/AccountStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::testing {
namespace {

using Field = MailRule::Field;
using Op = MailRule::Operator;
using Kind = MailRule::ActionKind;

Mailbox mailboxNamed(std::int64_t id, const std::string& name, MailboxRole role = MailboxRole::custom)
{
    return Mailbox(id, 1, name, name, std::nullopt, role);
}

class RulesLogicTest : public StartedModel {
protected:
    void SetUp() override
    {
        startModel();
        account = addAccount("anna@example.org");
        inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
        archive = addMailbox(account, "Archive", MailboxRole::archive);
        sent = addMailbox(account, "Sent", MailboxRole::sent);
        settle();
    }

    RuleList& list() { return model->ruleList(); }

    std::int64_t storeRule(const std::string& name, bool enabled = true)
    {
        return *RuleStore(*store)
                    .saveRule(MailRule{.name = name,
                                  .conditions = {{Field::subject, Op::contains, "Subject"}},
                                  .actions = {{Kind::flag, std::nullopt}},
                                  .enabled = enabled},
                        clock->now())
                    .id;
    }

    std::vector<std::string> shownNames()
    {
        list().waitForWork();
        processPendingEvents();
        std::vector<std::string> names;
        for (const MailRule& rule : list().rules()) {
            names.push_back(rule.name);
        }
        return names;
    }

    std::vector<std::pair<std::string, std::int64_t>> storedOrder()
    {
        std::vector<std::pair<std::string, std::int64_t>> order;
        for (const MailRule& rule : RuleStore(*store).rules()) {
            order.emplace_back(rule.name, rule.sortOrder);
        }
        return order;
    }

    // Saves the editor's draft and answers the reason shown, or nothing once stored.
    std::optional<QString> save(RuleEditing& editing)
    {
        bool stored = false;
        QObject::connect(&editing, &RuleEditing::saved, [&] { stored = true; });
        editing.save();
        EXPECT_TRUE(editing.saving());
        EXPECT_TRUE(processEventsUntil([&] { return !editing.saving(); }));
        EXPECT_EQ(stored, !editing.error().has_value());
        return editing.error();
    }

    std::int64_t account = 0, inbox = 0, archive = 0, sent = 0;
};

TEST_F(RulesLogicTest, ConditionsActionsAndReasonsReadAsWritten)
{
    const Translations::LanguageOverride english(QStringLiteral("en"));
    struct ConditionCase {
        MailRule::Condition condition;
        QString expected;
    };
    const std::vector<ConditionCase> conditions{
        {{Field::from, Op::contains, "anna"}, QStringLiteral("From contains “anna”")},
        {{Field::to, Op::doesNotContain, "bo"}, QStringLiteral("To or Cc does not contain “bo”")},
        // The value as stored, blanks and case kept.
        {{Field::subject, Op::isEqual, "  Faktura "}, QStringLiteral("Subject is “  Faktura ”")},
        {{Field::subject, Op::endsWith, ".se"}, QStringLiteral("Subject ends with “.se”")},
        // The operator and value do not show for attachments.
        {{Field::hasAttachment, Op::doesNotContain, "x"}, QStringLiteral("Has attachment")},
    };
    for (const ConditionCase& test : conditions) {
        EXPECT_EQ(RuleText::condition(test.condition), test.expected);
    }

    struct ActionCase {
        MailRule::Action action;
        std::optional<Mailbox> mailbox;
        QString expected;
    };
    const std::vector<ActionCase> actions{
        {{Kind::move, 5}, mailboxNamed(5, "Receipts"), QStringLiteral("Move to Receipts")},
        {{Kind::move, 5}, std::nullopt, QStringLiteral("Move to ?")},
        {{Kind::label, 6}, mailboxNamed(6, "Work"), QStringLiteral("Label with Work")},
        {{Kind::label, std::nullopt}, std::nullopt, QStringLiteral("Label with ?")},
        {{Kind::move, 7}, mailboxNamed(7, "INBOX", MailboxRole::inbox), QStringLiteral("Move to Inbox")},
        {{Kind::archive, 5}, mailboxNamed(5, "Receipts"), QStringLiteral("Archive")},
        {{Kind::markRead, std::nullopt}, std::nullopt, QStringLiteral("Mark as read")},
        {{Kind::flag, std::nullopt}, std::nullopt, QStringLiteral("Flag")},
    };
    for (const ActionCase& test : actions) {
        EXPECT_EQ(RuleText::action(test.action, test.mailbox), test.expected);
    }

    const std::vector<std::pair<RuleError::Case, std::string>> reasons{
        {RuleError::Case::emptyName, "rules.error.emptyName"},
        {RuleError::Case::noConditions, "rules.error.noConditions"},
        {RuleError::Case::emptyConditionValue, "rules.error.emptyValue"},
        {RuleError::Case::noActions, "rules.error.noActions"},
        {RuleError::Case::targetNeedsAccount, "rules.error.needsAccount"},
        {RuleError::Case::invalidTarget, "rules.error.invalidTarget"},
        {RuleError::Case::deletingTarget, "rules.error.deletingTarget"},
    };
    for (const auto& [reason, key] : reasons) {
        EXPECT_EQ(RuleText::errorKey(reason), key);
        EXPECT_NE(RuleText::error(reason), QString::fromStdString(key)) << key << " has a text";
    }
}

TEST_F(RulesLogicTest, TheSummaryNamesTheAccountJoinsConditionsAndFindsTargetsInTheTrees)
{
    const Translations::LanguageOverride english(QStringLiteral("en"));
    AccountTree named{.account = {}, .mailboxes = {mailboxNamed(5, "Receipts")}};
    named.account.id = 1;
    named.account.email = "anna@example.org";
    named.account.displayName = "Anna";
    AccountTree unnamed{.account = {}, .mailboxes = {}};
    unnamed.account.id = 2;
    unnamed.account.email = "bo@example.org";
    const std::vector<AccountTree> trees{named, unnamed};

    struct Case {
        const char* name;
        MailRule rule;
        QString expected;
    };
    const std::vector<Case> cases{
        {"any of two, three actions, a target found and one gone",
            {.accountId = 1,
                .matchAll = false,
                .conditions = {{Field::from, Op::contains, "shop"}, {Field::hasAttachment, Op::contains, ""}},
                .actions = {{Kind::move, 5}, {Kind::label, 99}, {Kind::flag, std::nullopt}}},
            QStringLiteral("Anna: if From contains “shop” or Has attachment, then Move to Receipts, Label with ?, Flag")},
        {"all of one, no joiner",
            {.accountId = 2, .conditions = {{Field::subject, Op::contains, "x"}}, .actions = {{Kind::archive, 5}}},
            QStringLiteral("bo@example.org: if Subject contains “x”, then Archive")},
        {"all of two",
            {.accountId = std::nullopt,
                .conditions = {{Field::subject, Op::contains, "a"}, {Field::to, Op::isEqual, "b"}},
                .actions = {{Kind::markRead, std::nullopt}}},
            QStringLiteral("All accounts: if Subject contains “a” and To or Cc is “b”, then Mark as read")},
        {"an account no longer there", {.accountId = 7, .conditions = {}, .actions = {}},
            QStringLiteral("All accounts: if , then ")},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(RuleText::summary(test.rule, trees), test.expected) << test.name;
    }
}

TEST_F(RulesLogicTest, ThePaneListsSwitchesAndDeletesStoredRules)
{
    EXPECT_TRUE(shownNames().empty());
    const std::int64_t first = storeRule("first");
    storeRule("second", false);
    list().reload();
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"first", "second"}));

    list().setEnabled(first, false);
    EXPECT_EQ(shownNames().size(), 2u);
    EXPECT_FALSE(list().rules()[0].enabled);
    EXPECT_FALSE(RuleStore(*store).rules()[0].enabled);

    list().remove(first);
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"second"}));
    list().remove(*list().rules()[0].id);
    EXPECT_TRUE(shownNames().empty());
}

TEST_F(RulesLogicTest, DraggingRulesStoresTheNewOrderAsPositionsFromZero)
{
    for (const char* name : {"a", "b", "c", "d"}) {
        storeRule(name);
    }
    list().reload();
    shownNames();
    struct Case {
        std::set<std::size_t> sources;
        std::size_t destination;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {{0}, 4, {"b", "c", "d", "a"}},  // first to the end
        {{3}, 0, {"a", "b", "c", "d"}},  // last to the top
        {{1}, 3, {"a", "c", "b", "d"}},  // before the rule that stood at 3
        {{0, 2}, 4, {"c", "d", "a", "b"}},  // two rows keep their order
        {{1}, 1, {"c", "d", "a", "b"}},  // onto itself
    };
    for (const Case& test : cases) {
        list().move(test.sources, test.destination);
        // The list shows the new order at once, before the store has answered.
        std::vector<std::string> shown;
        for (const MailRule& rule : list().rules()) {
            shown.push_back(rule.name);
        }
        EXPECT_EQ(shown, test.expected);
        EXPECT_EQ(shownNames(), test.expected);
    }
    EXPECT_EQ(storedOrder(), (std::vector<std::pair<std::string, std::int64_t>>{{"c", 0}, {"d", 1}, {"a", 2}, {"b", 3}}));
}

TEST_F(RulesLogicTest, TheEditorRefusesAnIncompleteRuleWithItsReasonAndKeepsTheDraft)
{
    const Translations::LanguageOverride english(QStringLiteral("en"));
    RuleEditing editing(model->context(), model->automation(), RuleDraft::newRule());
    EXPECT_EQ(save(editing), QStringLiteral("Give the rule a name."));

    struct Step {
        const char* name;
        std::function<void(RuleDraft&)> edit;
        std::optional<QString> reason;
    };
    const std::vector<Step> steps{
        {"named, empty value", [](RuleDraft& d) { d.setName("Kvitton"); }, qtTrId("rules.error.emptyValue")},
        {"a move for all accounts",
            [](RuleDraft& d) {
                d.setCondition(0, {Field::from, Op::endsWith, "@shop.example"});
                d.setActionKind(0, Kind::move);
            },
            qtTrId("rules.error.needsAccount")},
        {"an account, no target", [this](RuleDraft& d) { d.setAccount(account); }, qtTrId("rules.error.invalidTarget")},
        {"Sent is no target", [this](RuleDraft& d) { d.setActionTarget(0, sent); }, qtTrId("rules.error.invalidTarget")},
        {"the archive", [this](RuleDraft& d) { d.setActionTarget(0, archive); }, std::nullopt},
    };
    for (const Step& step : steps) {
        editing.edit(step.edit);
        EXPECT_EQ(save(editing), step.reason) << step.name;
        EXPECT_EQ(editing.draft().rule().name, "Kvitton") << "the draft keeps every change";
    }
    const std::vector<MailRule> rules = RuleStore(*store).rules();
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].actions, (std::vector<MailRule::Action>{{Kind::move, archive}}));
}

TEST_F(RulesLogicTest, OneSaveAtATime)
{
    MailRule rule = RuleDraft::newRule();
    rule.name = "once";
    rule.conditions[0].value = "x";
    RuleEditing editing(model->context(), model->automation(), rule);
    int saved = 0;
    QObject::connect(&editing, &RuleEditing::saved, [&] { ++saved; });
    editing.save();
    editing.save();
    EXPECT_TRUE(processEventsUntil([&] { return saved > 0; }));
    processPendingEvents();
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(RuleStore(*store).rules().size(), 1u) << "a double click stores the new rule once";
}

}  // namespace
}  // namespace corvane::testing
