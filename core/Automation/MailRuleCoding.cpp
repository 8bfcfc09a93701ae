/*
 * Converts a rule's conditions and actions to and from their stored JSON. Writing lets encoding
 * errors through, while reading goes through listOrEmpty, which turns a failure into an empty
 * list.
 */
#include "Automation/MailRuleCoding.h"

#include "Coding/StoredForms.h"

#include <exception>

namespace corvane {

namespace {

// All or nothing: if the second of two conditions has an unknown operator, the first is dropped
// too. Keeping it alone could make a matchAll rule match more mail, whereas a rule without
// conditions matches nothing.
template <class T>
std::vector<T> listOrEmpty(std::string_view text)
{
    try {
        return JsonCoding<std::vector<T>>::decode(StoredForms::readJson(text));
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

nlohmann::json JsonCoding<MailRule::Condition>::encode(const MailRule::Condition& condition)
{
    // Enums are stored by their raw names, so reordering enumerators leaves stored rules readable,
    // but changing a raw name does not.
    return nlohmann::json{
        {"field", JsonCoding<MailRule::Field>::encode(condition.field)},
        {"op", JsonCoding<MailRule::Operator>::encode(condition.op)},
        {"value", condition.value},
    };
}

MailRule::Condition JsonCoding<MailRule::Condition>::decode(const nlohmann::json& json)
{
    return MailRule::Condition{
        .field = decodeJsonMember<MailRule::Field>(json, "field"),
        .op = decodeJsonMember<MailRule::Operator>(json, "op"),
        .value = decodeJsonMember<std::string>(json, "value"),
    };
}

nlohmann::json JsonCoding<MailRule::Action>::encode(const MailRule::Action& action)
{
    nlohmann::json object{{"kind", JsonCoding<MailRule::ActionKind>::encode(action.kind)}};
    // An absent id writes no member at all, not a null.
    if (action.mailboxId) {
        object["mailboxId"] = *action.mailboxId;
    }
    return object;
}

MailRule::Action JsonCoding<MailRule::Action>::decode(const nlohmann::json& json)
{
    return MailRule::Action{
        .kind = decodeJsonMember<MailRule::ActionKind>(json, "kind"),
        .mailboxId = decodeOptionalJsonMember<std::int64_t>(json, "mailboxId"),
    };
}

namespace MailRuleCoding {

std::string conditionsJson(const std::vector<MailRule::Condition>& conditions)
{
    return StoredForms::writeJson(JsonCoding<std::vector<MailRule::Condition>>::encode(conditions));
}

std::string actionsJson(const std::vector<MailRule::Action>& actions)
{
    return StoredForms::writeJson(JsonCoding<std::vector<MailRule::Action>>::encode(actions));
}

std::vector<MailRule::Condition> conditions(std::string_view json)
{
    return listOrEmpty<MailRule::Condition>(json);
}

std::vector<MailRule::Action> actions(std::string_view json)
{
    return listOrEmpty<MailRule::Action>(json);
}

}  // namespace MailRuleCoding

}  // namespace corvane
