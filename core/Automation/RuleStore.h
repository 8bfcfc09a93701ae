#pragma once

#include "Automation/MailRule.h"
#include "Storage/MailStore.h"
#include "Storage/MailboxCounters.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

class Connection;

// The user's mail rules (table rule) and their runs over inbox mail. A rule never talks to a
// server: each action it takes becomes a MailAction on the offline queue, which applies it to
// the local tables at once.
class RuleStore {
public:
    struct RuleRun {
        // Messages on which at least one rule matched.
        std::int64_t matchedMessages = 0;
        // Queue rows added.
        std::int64_t actions = 0;

        friend bool operator==(const RuleRun&, const RuleRun&) = default;
    };

    explicit RuleStore(MailStore store);

    // Every rule by sort order, then id (RuleStore.cpp).
    std::vector<MailRule> rules() const;
    static std::vector<MailRule> rules(Connection& db);
    // Validates, then inserts a new rule at the end (returned with its id and position) or
    // updates the stored one, keeping its position; an id without a row changes nothing. Throws
    // RuleError before writing anything.
    MailRule saveRule(const MailRule& rule, std::chrono::system_clock::time_point now) const;
    void deleteRule(std::int64_t id) const;
    void setRuleEnabled(std::int64_t id, bool enabled) const;
    // The listed rules take the positions 0, 1, 2 … in list order; the others keep theirs.
    void reorderRules(const std::vector<std::int64_t>& ids) const;

    // Validation (RuleValidation.cpp). Throws the first failing check's RuleError; reads only
    // mailbox rows and writes nothing.
    static void validate(Connection& db, const MailRule& rule);
    void validate(const MailRule& rule) const;

    // Runs (RuleRuns.cpp).
    // The account's rules over its inbox mail that arrived since the last such run, up to what
    // the screener has screened (the rest waits for a later run); the first run only places the
    // account's cursor. One write.
    RuleRun applyRulesToNewMail(std::int64_t accountId) const;
    // The rule (all enabled ones without an id) over the whole inbox of the account, or of every
    // active account without one; the cursor stays. One write.
    RuleRun applyRulesToInbox(std::optional<std::int64_t> accountId, std::optional<std::int64_t> ruleId) const;
    // The engine, inside the caller's write: the account's enabled rules (only `onlyRule` when
    // given) over its inbox messages that the screener does not hold, above `aboveId` and up to
    // `upToId` when given, `now` stamping the queue rows. A move or label whose target is no longer a valid target of
    // the account is skipped and not counted; the actions of one message that fail to queue are
    // rolled back alone and logged, and the run goes on. Counter changes go into `counters`.
    static RuleRun applyRules(Connection& db, MailboxCounters::Changes& counters, std::int64_t accountId,
        std::optional<std::int64_t> aboveId, std::optional<std::int64_t> upToId, std::optional<std::int64_t> onlyRule,
        std::chrono::system_clock::time_point now);

private:
    // Throws the RuleError of a move or label action whose target the rule may not name.
    static void validateTarget(Connection& db, const MailRule& rule, const MailRule::Action& action);

    MailStore store_;
};

}  // namespace corvane
