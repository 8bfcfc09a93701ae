// Matching a rule against a message, and the stored JSON of its conditions and actions.
#include "Automation/MailRule.h"
#include "Automation/MailRuleCoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using Field = MailRule::Field;
using Op = MailRule::Operator;
using Kind = MailRule::ActionKind;

// From "Åsa Berg <asa@example.org>" to Bo and Cilla (Cc), with a Bcc that never counts.
Message sampleMessage()
{
    Message message;
    message.fromAddr = "asa@example.org";
    message.fromName = "Åsa Berg";
    message.to = {{"Bo Ek", "bo@example.org"}};
    message.cc = {{std::nullopt, "cilla@example.net"}};
    message.bcc = {{"Hidden", "hidden@example.com"}};
    message.subject = "Invitation: Café meeting";
    return message;
}

TEST(MailRuleMatchingTest, EachConditionKindFoldsCaseDiacriticsAndWidth)
{
    struct Case {
        const char* name;
        MailRule::Condition condition;
        bool expected;
        // Changes the sample message before it is matched.
        void (*adjust)(Message&) = nullptr;
    };
    const std::vector<Case> cases{
        {"subject contains, accent and case folded", {Field::subject, Op::contains, "CAFE"}, true},
        {"full-width letters match normal ones", {Field::subject, Op::contains, "meeting"}, true,
            [](Message& m) { m.subject = "ｍｅｅｔｉｎｇ notes"; }},
        {"decomposed accent equals the composed one", {Field::subject, Op::contains, "cafe\u0301"}, true},
        {"sharp s folds to ss", {Field::subject, Op::contains, "STRASSE"}, true,
            [](Message& m) { m.subject = "Neue Straße"; }},
        {"value trimmed of blanks and line breaks", {Field::subject, Op::contains, "  invitation \n"}, true},
        {"subject does not contain", {Field::subject, Op::doesNotContain, "agenda"}, true},
        {"subject is equal to the whole text only", {Field::subject, Op::isEqual, "invitation"}, false},
        {"subject is equal", {Field::subject, Op::isEqual, "INVITATION: CAFÉ MEETING"}, true},
        {"subject ends with", {Field::subject, Op::endsWith, "Meeting"}, true},
        {"from equals the address", {Field::from, Op::isEqual, "ASA@example.org"}, true},
        {"from equals the display name", {Field::from, Op::isEqual, "asa berg"}, true},
        {"from ends with a domain", {Field::from, Op::endsWith, "@example.org"}, true},
        {"to equals a To name", {Field::to, Op::isEqual, "bo ek"}, true},
        {"to equals a Cc address", {Field::to, Op::isEqual, "cilla@example.net"}, true},
        {"Bcc never matches", {Field::to, Op::contains, "hidden"}, false},
        {"to does not contain, with no recipients at all", {Field::to, Op::doesNotContain, "x"}, true,
            [](Message& m) {
                m.to.clear();
                m.cc.clear();
            }},
        {"from does not contain holds for an empty sender", {Field::from, Op::doesNotContain, "asa"}, true,
            [](Message& m) {
                m.fromAddr.clear();
                m.fromName.reset();
            }},
        {"a blank value never holds", {Field::subject, Op::contains, "   "}, false},
        {"a blank value never holds, not even negated", {Field::subject, Op::doesNotContain, " \t"}, false},
        {"attachment holds with attachments, whatever the operator", {Field::hasAttachment, Op::doesNotContain, "x"},
            true, [](Message& m) { m.hasAttachments = true; }},
        {"attachment fails without", {Field::hasAttachment, Op::contains, ""}, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Message message = sampleMessage();
        if (test.adjust) {
            test.adjust(message);
        }
        const MailRule rule{.name = "r", .conditions = {test.condition}, .actions = {{Kind::flag}}};
        EXPECT_EQ(rule.matches(message), test.expected);
    }
}

TEST(MailRuleMatchingTest, AllOrAnyConditionsDecideAndNoConditionsMatchNothing)
{
    const MailRule::Condition holds{Field::from, Op::contains, "asa"};
    const MailRule::Condition fails{Field::subject, Op::contains, "invoice"};
    struct Case {
        const char* name;
        bool matchAll;
        std::vector<MailRule::Condition> conditions;
        bool expected;
    };
    const std::vector<Case> cases{
        {"all: every condition holds", true, {holds, holds}, true},
        {"all: one fails", true, {holds, fails}, false},
        {"any: one of several holds", false, {fails, holds, fails}, true},
        {"any: none holds", false, {fails, fails}, false},
        {"all: no conditions", true, {}, false},
        {"any: no conditions", false, {}, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const MailRule rule{.name = "r", .matchAll = test.matchAll, .conditions = test.conditions};
        EXPECT_EQ(rule.matches(sampleMessage()), test.expected);
    }
}

TEST(MailRuleMatchingTest, TheCandidateListsAddressesBeforeNamesWithoutEmptyTexts)
{
    Message message = sampleMessage();
    message.cc.push_back({"", ""});
    const MailRule::Candidate candidate(message);
    EXPECT_EQ(candidate.from, (std::vector<std::string>{"asa@example.org", "Åsa Berg"}));
    EXPECT_EQ(candidate.recipients, (std::vector<std::string>{"bo@example.org", "Bo Ek", "cilla@example.net"}));
}

TEST(MailRuleCodingTest, ListsAreStoredAsCompactJsonAndReadBack)
{
    const std::vector<MailRule::Condition> conditions{{Field::subject, Op::contains, "Café \"x\""}};
    const std::vector<MailRule::Action> actions{{Kind::label, 12}, {Kind::markRead, std::nullopt}};
    EXPECT_EQ(MailRuleCoding::conditionsJson(conditions),
        R"([{"field":"subject","op":"contains","value":"Café \"x\""}])");
    EXPECT_EQ(MailRuleCoding::actionsJson(actions), R"([{"kind":"label","mailboxId":12},{"kind":"markRead"}])");
    EXPECT_EQ(MailRuleCoding::conditions(MailRuleCoding::conditionsJson(conditions)), conditions);
    EXPECT_EQ(MailRuleCoding::actions(MailRuleCoding::actionsJson(actions)), actions);
}

TEST(MailRuleCodingTest, AListThatDoesNotReadWholeIsEmpty)
{
    struct Case {
        const char* json;
        std::size_t actions;
    };
    const std::vector<Case> cases{
        {R"([{"kind":"move","mailboxId":3},{"kind":"delete"}])", 0},
        {R"([{"kind":"move","mailboxId":"3"}])", 0},
        {R"([{"kind":"move","mailboxId":3.5}])", 0},
        {R"([{"mailboxId":3}])", 0},
        {R"({"kind":"flag"})", 0},
        {"not json", 0},
        {R"([{"kind":"move","mailboxId":null,"extra":true},{"kind":"flag"}])", 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.json);
        EXPECT_EQ(MailRuleCoding::actions(test.json).size(), test.actions);
    }
    EXPECT_EQ(MailRuleCoding::actions(R"([{"kind":"move","mailboxId":null}])"),
        (std::vector<MailRule::Action>{{Kind::move, std::nullopt}}));
    EXPECT_TRUE(MailRuleCoding::conditions(R"([{"field":"subject","op":"startsWith","value":"x"}])").empty());
    EXPECT_TRUE(MailRuleCoding::conditions(R"([{"field":"subject","op":"contains"}])").empty());
}

}  // namespace
}  // namespace corvane
