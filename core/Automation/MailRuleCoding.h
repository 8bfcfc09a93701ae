#pragma once

#include "Automation/MailRule.h"
#include "Coding/JsonCoding.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// {"field": raw value, "op": raw value, "value": text}; other members are ignored.
template <>
struct JsonCoding<MailRule::Condition> {
    static nlohmann::json encode(const MailRule::Condition& condition);
    static MailRule::Condition decode(const nlohmann::json& json);
};

// {"kind": raw value, "mailboxId": integer}, the id only when the action has one; null reads as absent.
template <>
struct JsonCoding<MailRule::Action> {
    static nlohmann::json encode(const MailRule::Action& action);
    static MailRule::Action decode(const nlohmann::json& json);
};

// The stored forms of a rule's two list columns: compact JSON arrays.
namespace MailRuleCoding {

// Throws JsonCodingError for a value that is not UTF-8.
std::string conditionsJson(const std::vector<MailRule::Condition>& conditions);
std::string actionsJson(const std::vector<MailRule::Action>& actions);

// A column that is not such an array as a whole (an unknown name, a missing member, a mailbox id
// that is not an integer) reads as an empty list: a stored rule always reads.
std::vector<MailRule::Condition> conditions(std::string_view json);
std::vector<MailRule::Action> actions(std::string_view json);

}  // namespace MailRuleCoding

}  // namespace corvane
