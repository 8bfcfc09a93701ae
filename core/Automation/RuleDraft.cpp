/*
 * Edits a mail rule held in memory and lists the mailboxes its actions may name. Each edit by
 * position does nothing when the position is out of range, so a late call cannot touch another
 * row. The edits keep targets in step with the account and the action kind, but they do not judge
 * whether the rule is complete; that is left to RuleStore::validate when the rule is saved. The
 * two listing functions are static and read the account trees the caller passes, not the draft.
 */
#include "Automation/RuleDraft.h"


#include <utility>

namespace corvane {

namespace {

// The two kinds whose mailboxId belongs to one particular account, so the id goes stale when the
// rule's account changes.
bool hasTarget(MailRule::ActionKind kind)
{
    return kind == MailRule::ActionKind::move || kind == MailRule::ActionKind::label;
}

// The result points into the caller's vector, so it must not outlive that vector or a change to
// it. Null means all accounts or an unknown one, and both listings then come out empty.
const AccountTree* treeOf(const std::vector<AccountTree>& trees, std::optional<std::int64_t> accountId)
{
    if (!accountId) {
        return nullptr;
    }
    for (const AccountTree& tree : trees) {
        if (tree.account.id == accountId) {
            return &tree;
        }
    }
    return nullptr;
}

}  // namespace

// The name and the condition value start out blank, so the rule fails validation until the user
// fills them in. The sort order is only a starting value: RuleStore::saveRule works out the
// position when it inserts.
MailRule RuleDraft::newRule()
{
    MailRule rule;
    rule.matchAll = true;
    rule.conditions = {{.field = MailRule::Field::from, .op = MailRule::Operator::contains, .value = {}}};
    rule.actions = {{.kind = MailRule::ActionKind::markRead, .mailboxId = std::nullopt}};
    rule.enabled = true;
    rule.stopProcessing = false;
    rule.sortOrder = 0;
    return rule;
}

void RuleDraft::setAccount(std::optional<std::int64_t> accountId)
{
    // Choosing the same account again must not wipe targets. With account 3 and a move to mailbox
    // 12, setting 3 keeps 12, while setting 4 or no account clears it.
    if (accountId == rule_.accountId) {
        return;
    }
    rule_.accountId = accountId;
    clearTargets();
}

void RuleDraft::clearTargets()
{
    for (MailRule::Action& action : rule_.actions) {
        if (hasTarget(action.kind)) {
            // The action itself stays in the rule; without a target, validation refuses it until a
            // new one is chosen.
            action.mailboxId.reset();
        }
    }
}

void RuleDraft::addCondition()
{
    rule_.conditions.push_back({.field = MailRule::Field::subject, .op = MailRule::Operator::contains, .value = {}});
}

void RuleDraft::removeCondition(std::size_t index)
{
    // A rule without conditions would match nothing and could not be saved. The position is
    // checked before it becomes an iterator offset, because erasing at or past the end is
    // undefined.
    if (canRemoveCondition() && index < rule_.conditions.size()) {
        rule_.conditions.erase(rule_.conditions.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

void RuleDraft::setCondition(std::size_t index, MailRule::Condition condition)
{
    if (index < rule_.conditions.size()) {
        rule_.conditions[index] = std::move(condition);
    }
}

void RuleDraft::addAction()
{
    rule_.actions.push_back({.kind = MailRule::ActionKind::flag, .mailboxId = std::nullopt});
}

void RuleDraft::removeAction(std::size_t index)
{
    if (canRemoveAction() && index < rule_.actions.size()) {
        rule_.actions.erase(rule_.actions.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

void RuleDraft::setActionKind(std::size_t index, MailRule::ActionKind kind)
{
    if (index < rule_.actions.size() && rule_.actions[index].kind != kind) {
        // The whole action is replaced, so a label's id cannot survive as the target of a move.
        rule_.actions[index] = {.kind = kind, .mailboxId = std::nullopt};
    }
}

void RuleDraft::setActionTarget(std::size_t index, std::optional<std::int64_t> mailboxId)
{
    if (index < rule_.actions.size()) {
        // Stored whatever the action's kind is; whether the mailbox fits is checked only on
        // saving.
        rule_.actions[index].mailboxId = mailboxId;
    }
}

std::vector<Mailbox> RuleDraft::folders(const std::vector<AccountTree>& trees, std::optional<std::int64_t> accountId)
{
    std::vector<Mailbox> folders;
    if (const AccountTree* tree = treeOf(trees, accountId)) {
        // The whole tree, whatever the main window shows: a rule outlives the current selection.
        // Sent stays offered; saving a rule that files into it is refused with its reason.
        for (const Mailbox& mailbox : tree->mailboxes) {
            const bool excluded = mailbox.isLabel || mailbox.remoteId == "ALL" || mailbox.role == MailboxRole::drafts
                || mailbox.role == MailboxRole::trash || mailbox.role == MailboxRole::spam;
            if (!excluded) {
                folders.push_back(mailbox);
            }
        }
    }
    return folders;
}

std::vector<Mailbox> RuleDraft::labels(const std::vector<AccountTree>& trees, std::optional<std::int64_t> accountId)
{
    std::vector<Mailbox> labels;
    if (const AccountTree* tree = treeOf(trees, accountId)) {
        for (const Mailbox& mailbox : tree->mailboxes) {
            if (mailbox.isLabel) {
                labels.push_back(mailbox);
            }
        }
    }
    return labels;
}

}  // namespace corvane
