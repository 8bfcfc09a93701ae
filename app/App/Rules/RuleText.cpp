/*
 * Puts rules, and the reasons they cannot be saved, into translated words. The key functions map
 * enum values to translation ids, which condition() and error() look up at run time. summary()
 * builds on the rest: it words each condition and action, finds the mailboxes and the account in
 * the given trees, and fits the parts into one sentence.
 */
#include "App/Rules/RuleText.h"

#include "App/MailboxName.h"

#include <QCoreApplication>
#include <QStringList>

namespace corvane::RuleText {

const char* fieldKey(MailRule::Field field)
{
    switch (field) {
    case MailRule::Field::from:
        // QT_TRID_NOOP marks the id for the translation tools and returns it unchanged; the lookup
        // happens where the key is used.
        return QT_TRID_NOOP("rules.field.from");
    case MailRule::Field::to:
        return QT_TRID_NOOP("rules.field.to");
    case MailRule::Field::subject:
        return QT_TRID_NOOP("rules.field.subject");
    case MailRule::Field::hasAttachment:
        return QT_TRID_NOOP("rules.field.hasAttachment");
    }
    // Reached just for a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new field lacks a case.
    return QT_TRID_NOOP("rules.field.subject");
}

const char* operatorKey(MailRule::Operator op)
{
    switch (op) {
    case MailRule::Operator::contains:
        return QT_TRID_NOOP("rules.op.contains");
    case MailRule::Operator::doesNotContain:
        return QT_TRID_NOOP("rules.op.doesNotContain");
    case MailRule::Operator::isEqual:
        return QT_TRID_NOOP("rules.op.isEqual");
    case MailRule::Operator::endsWith:
        return QT_TRID_NOOP("rules.op.endsWith");
    }
    return QT_TRID_NOOP("rules.op.contains");
}

QString condition(const MailRule::Condition& condition)
{
    const QString field = QCoreApplication::translate(nullptr, fieldKey(condition.field));
    // An attachment condition reads as its field alone, even if the rule holds an operator or a
    // value.
    if (condition.field == MailRule::Field::hasAttachment) {
        return field;
    }
    // The value is appended rather than filled in with arg(), so percent signs in it stay as
    // typed. A subject that contains "invoice" reads as the field's word, the operator's word and
    // “invoice”.
    return field + u' ' + QCoreApplication::translate(nullptr, operatorKey(condition.op)) + u' ' + QChar(0x201C)
        + QString::fromStdString(condition.value) + QChar(0x201D);
}

QString action(const MailRule::Action& action, const std::optional<Mailbox>& mailbox)
{
    // The name is worked out for every kind, but just move and label use it.
    const QString name = mailbox ? MailboxName::title(*mailbox) : QStringLiteral("?");
    switch (action.kind) {
    case MailRule::ActionKind::move:
        return qtTrId("rules.action.moveTo ").arg(name);
    case MailRule::ActionKind::label:
        return qtTrId("rules.action.labelWith ").arg(name);
    case MailRule::ActionKind::archive:
        return qtTrId("rules.action.archive");
    case MailRule::ActionKind::markRead:
        return qtTrId("rules.action.markRead");
    case MailRule::ActionKind::flag:
        return qtTrId("rules.action.flag");
    }
    return {};
}

const char* errorKey(RuleError::Case error)
{
    switch (error) {
    case RuleError::Case::emptyName:
        return QT_TRID_NOOP("rules.error.emptyName");
    case RuleError::Case::noConditions:
        return QT_TRID_NOOP("rules.error.noConditions");
    case RuleError::Case::emptyConditionValue:
        return QT_TRID_NOOP("rules.error.emptyValue");
    case RuleError::Case::noActions:
        return QT_TRID_NOOP("rules.error.noActions");
    case RuleError::Case::targetNeedsAccount:
        return QT_TRID_NOOP("rules.error.needsAccount");
    case RuleError::Case::invalidTarget:
        return QT_TRID_NOOP("rules.error.invalidTarget");
    case RuleError::Case::deletingTarget:
        return QT_TRID_NOOP("rules.error.deletingTarget");
    }
    // A value outside the enumerators gets the general message that saving failed.
    return QT_TRID_NOOP("rules.error.save");
}

QString error(RuleError::Case error)
{
    return QCoreApplication::translate(nullptr, errorKey(error));
}

namespace {

std::optional<Mailbox> findMailbox(const std::vector<AccountTree>& trees, std::optional<std::int64_t> id)
{
    // Without an id there is nothing to search for, and action() receives no mailbox.
    if (!id) {
        return std::nullopt;
    }
    for (const AccountTree& tree : trees) {
        for (const Mailbox& mailbox : tree.mailboxes) {
            if (mailbox.id == id) {
                return mailbox;
            }
        }
    }
    return std::nullopt;
}

QString accountPart(std::optional<std::int64_t> accountId, const std::vector<AccountTree>& trees)
{
    for (const AccountTree& tree : trees) {
        // accountId is tested first, so a rule without an account never matches a tree and ends at
        // the text for all accounts.
        if (accountId && tree.account.id == accountId) {
            const Account& account = tree.account;
            // An account without a display name is shown by its email address.
            return QString::fromStdString(account.displayName.empty() ? account.email : account.displayName);
        }
    }
    // A rule whose account has gone runs for no one, but reads as the rules without one do.
    return qtTrId("rules.allAccounts");
}

}  // namespace

QString summary(const MailRule& rule, const std::vector<AccountTree>& trees)
{
    QStringList conditions;
    for (const MailRule::Condition& each : rule.conditions) {
        conditions << condition(each);
    }
    QStringList actions;
    for (const MailRule::Action& each : rule.actions) {
        // A move whose mailbox is in none of the trees gets nothing here and is worded with "?".
        actions << action(each, findMailbox(trees, each.mailboxId));
    }
    // All three parts go into one arg() call, so a "%2" in an account name or a condition value is
    // left alone. The join adds no spaces of its own around the translated "and" or "or", so the
    // translation has to carry them.
    return qtTrId("rules.summary ").arg(accountPart(rule.accountId, trees),
        conditions.join(rule.matchAll ? qtTrId("rules.and") : qtTrId("rules.or")), actions.join(QStringLiteral(", ")));
}

}  // namespace corvane::RuleText
