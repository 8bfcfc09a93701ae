// Validating a rule before it is stored: the checks run in a fixed order and the first that fails
// is the one reported.
#include "Automation/RuleStore.h"

#include "Automation/MoveTarget.h"
#include "Automation/RuleError.h"
#include "Database/Connection.h"
#include "Platform/Unicode.h"
#include "Storage/Records.h"

#include <algorithm>

namespace corvane {

namespace {

// Text of white space alone counts as blank, as it does in RuleMatcher, where such a value would
// never hold.
bool isBlank(const std::string& text)
{
    return Unicode::trimmed(text).empty();
}

}  // namespace

// Meant for move and label actions only. It runs on saving and again at each run of the rule,
// since the mailbox can disappear in between; there the error skips the action instead of stopping
// the run.
void RuleStore::validateTarget(Connection& db, const MailRule& rule, const MailRule::Action& action)
{
    if (!rule.accountId) {
        // A rule for every account cannot name one account's mailbox.
        throw RuleError(RuleError::Case::targetNeedsAccount);
    }
    if (!action.mailboxId) {
        throw RuleError(RuleError::Case::invalidTarget);
    }
    const std::optional<Mailbox> mailbox = fetchByKey<Mailbox>(db, *action.mailboxId);
    // An id without a row and a mailbox of another account are reported alike.
    if (!mailbox || mailbox->accountId != *rule.accountId) {
        throw RuleError(RuleError::Case::invalidTarget);
    }
    // A label action needs a label and is done here; the refusal rules below concern moves only.
    if (action.kind == MailRule::ActionKind::label) {
        if (!mailbox->isLabel) {
            throw RuleError(RuleError::Case::invalidTarget);
        }
        return;
    }
    if (const auto refusal = MoveTarget::refusal(mailbox, *rule.accountId)) {
        throw RuleError(
            *refusal == MoveTarget::Refusal::deleting ? RuleError::Case::deletingTarget : RuleError::Case::invalidTarget);
    }
}

// The checks on the rule's own fields come first, and the database is read only for moves and
// labels. A rule with a blank name and no actions reports emptyName, not noActions.
void RuleStore::validate(Connection& db, const MailRule& rule)
{
    if (isBlank(rule.name)) {
        throw RuleError(RuleError::Case::emptyName);
    }
    if (rule.conditions.empty()) {
        throw RuleError(RuleError::Case::noConditions);
    }
    const bool blankValue = std::any_of(rule.conditions.begin(), rule.conditions.end(), [](const auto& condition) {
        // An attachment condition is exempt because matching ignores its value.
        return condition.field != MailRule::Field::hasAttachment && isBlank(condition.value);
    });
    if (blankValue) {
        throw RuleError(RuleError::Case::emptyConditionValue);
    }
    if (rule.actions.empty()) {
        throw RuleError(RuleError::Case::noActions);
    }
    for (const MailRule::Action& action : rule.actions) {
        if (action.kind == MailRule::ActionKind::move || action.kind == MailRule::ActionKind::label) {
            validateTarget(db, rule, action);
        }
    }
}

// Runs the same checks as saveRule but through the reader, so a rule can be tested without taking
// the writer.
void RuleStore::validate(const MailRule& rule) const
{
    store_.database()->reader().read([&](Connection& db) { validate(db, rule); });
}

}  // namespace corvane
