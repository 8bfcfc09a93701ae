#pragma once

#include "Automation/MailRule.h"
#include "CoreModel/AccountTree.h"
#include "CoreModel/Mailbox.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

// The rule being written in the editor: a copy that nothing stores until it is saved. Every edit
// goes through here so the rule stays consistent: a new account clears the targets of moves and
// labels, a new kind clears that action's target, and the last condition or action cannot be
// removed. Plain value, no I/O.
class RuleDraft {
public:
    explicit RuleDraft(MailRule rule) : rule_(std::move(rule)) {}

    // What "add rule" opens: named by the user, all accounts, from contains "", mark read.
    static MailRule newRule();

    const MailRule& rule() const noexcept { return rule_; }

    void setName(std::string name) { rule_.name = std::move(name); }
    // A change of account clears the targets of every move and label; the same account changes
    // nothing.
    void setAccount(std::optional<std::int64_t> accountId);
    void setMatchAll(bool matchAll) { rule_.matchAll = matchAll; }
    void setStopProcessing(bool stop) { rule_.stopProcessing = stop; }

    // Subject contains "", at the end.
    void addCondition();
    // Out-of-range positions and the last condition are left alone.
    void removeCondition(std::size_t index);
    bool canRemoveCondition() const { return rule_.conditions.size() > 1; }
    void setCondition(std::size_t index, MailRule::Condition condition);

    // Flag, at the end.
    void addAction();
    void removeAction(std::size_t index);
    bool canRemoveAction() const { return rule_.actions.size() > 1; }
    // A new kind drops the target; the same kind keeps it.
    void setActionKind(std::size_t index, MailRule::ActionKind kind);
    void setActionTarget(std::size_t index, std::optional<std::int64_t> mailboxId);

    // The account's folders a move may name, in the tree's order: all but labels, drafts, junk,
    // trash and the Gmail all-mail mailbox; none for all accounts or an account no tree holds.
    static std::vector<Mailbox> folders(const std::vector<AccountTree>& trees, std::optional<std::int64_t> accountId);
    // The account's labels, in the tree's order.
    static std::vector<Mailbox> labels(const std::vector<AccountTree>& trees, std::optional<std::int64_t> accountId);

private:
    void clearTargets();

    MailRule rule_;
};

}  // namespace corvane
