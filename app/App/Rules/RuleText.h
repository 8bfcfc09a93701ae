#pragma once

#include "Automation/MailRule.h"
#include "Automation/RuleError.h"
#include "CoreModel/AccountTree.h"
#include "CoreModel/Mailbox.h"

#include <QString>

#include <optional>
#include <vector>

// How rules read to the user: one condition, one action, the reason a rule cannot be saved, and
// the one-line summary of a whole rule in the rules pane. Every word comes from the translations.
namespace corvane::RuleText {

// The field's word; for any other field also the operator and the value in quotation marks,
// exactly as stored.
QString condition(const MailRule::Condition& condition);
// A move or label names the mailbox, or "?" without one.
QString action(const MailRule::Action& action, const std::optional<Mailbox>& mailbox);
// The translation key of the reason.
const char* errorKey(RuleError::Case error);
QString error(RuleError::Case error);

// The account ("all accounts" for none or one no tree holds), the conditions joined by "and" or
// "or", and the actions with their mailboxes found in the trees.
QString summary(const MailRule& rule, const std::vector<AccountTree>& trees);

// The display and translation keys of the editor's pickers, in the order they are offered.
const char* fieldKey(MailRule::Field field);
const char* operatorKey(MailRule::Operator op);

}  // namespace corvane::RuleText
