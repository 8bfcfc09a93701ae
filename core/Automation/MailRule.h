#pragma once

#include "CoreModel/EnumRawValues.h"
#include "CoreModel/Message.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

// A mail rule (table rule): which incoming inbox messages it concerns and what is done to them.
// A plain value; matching reads nothing from the database. Validation and storage are RuleStore's.
struct MailRule {
    enum class Field { from, to, subject, hasAttachment };
    enum class Operator { contains, doesNotContain, isEqual, endsWith };
    enum class ActionKind { move, label, archive, markRead, flag };

    // The value is stored as typed; matching folds and trims it.
    struct Condition {
        Field field = Field::subject;
        Operator op = Operator::contains;
        std::string value;

        friend bool operator==(const Condition&, const Condition&) = default;
    };

    // The target of a move or label; the other kinds ignore it, whatever it holds.
    struct Action {
        ActionKind kind = ActionKind::archive;
        std::optional<std::int64_t> mailboxId;

        friend bool operator==(const Action&, const Action&) = default;
    };

    // What a message offers to matching: the sender's address and name, the To and Cc addresses
    // and names (Bcc never), each list in stored order without empty texts.
    struct Candidate {
        Candidate() = default;
        explicit Candidate(const Message& message);

        std::vector<std::string> from;
        std::vector<std::string> recipients;
        std::string subject;
        bool hasAttachments = false;
    };

    std::optional<std::int64_t> id;
    std::string name;
    // None: every account.
    std::optional<std::int64_t> accountId;
    // True: every condition must hold; false: one suffices.
    bool matchAll = true;
    std::vector<Condition> conditions;
    // Also the order of execution.
    std::vector<Action> actions;
    bool enabled = true;
    // Once this rule matched a message, later rules are not tried on it.
    bool stopProcessing = false;
    std::int64_t sortOrder = 0;

    // A rule without conditions matches nothing; enabled, account and actions play no part.
    bool matches(const Candidate& candidate) const;
    bool matches(const Message& message) const;

    friend bool operator==(const MailRule&, const MailRule&) = default;
};

template <>
struct EnumRawValues<MailRule::Field> {
    static constexpr std::string_view typeName = "MailRule.Field";
    static constexpr bool listsAllCases = true;
    static constexpr std::array<std::pair<MailRule::Field, std::string_view>, 4> cases{{
        {MailRule::Field::from, "from"},
        {MailRule::Field::to, "to"},
        {MailRule::Field::subject, "subject"},
        {MailRule::Field::hasAttachment, "hasAttachment"},
    }};
};

template <>
struct EnumRawValues<MailRule::Operator> {
    static constexpr std::string_view typeName = "MailRule.Operator";
    static constexpr bool listsAllCases = true;
    static constexpr std::array<std::pair<MailRule::Operator, std::string_view>, 4> cases{{
        {MailRule::Operator::contains, "contains"},
        {MailRule::Operator::doesNotContain, "doesNotContain"},
        {MailRule::Operator::isEqual, "isEqual"},
        {MailRule::Operator::endsWith, "endsWith"},
    }};
};

template <>
struct EnumRawValues<MailRule::ActionKind> {
    static constexpr std::string_view typeName = "MailRule.ActionKind";
    static constexpr bool listsAllCases = true;
    static constexpr std::array<std::pair<MailRule::ActionKind, std::string_view>, 5> cases{{
        {MailRule::ActionKind::move, "move"},
        {MailRule::ActionKind::label, "label"},
        {MailRule::ActionKind::archive, "archive"},
        {MailRule::ActionKind::markRead, "markRead"},
        {MailRule::ActionKind::flag, "flag"},
    }};
};

}  // namespace corvane
