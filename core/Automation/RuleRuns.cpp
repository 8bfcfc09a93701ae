// Running rules over inbox mail: after each sync over the mail that arrived since the last run,
// and on the user's command over whole inboxes.
#include "Automation/RuleStore.h"

#include "Automation/AutomationSettings.h"
#include "Automation/NewInboxMail.h"
#include "Automation/RuleError.h"
#include "Automation/RuleMatcher.h"
#include "Automation/ScreenerStore.h"
#include "Database/Connection.h"
#include "Database/Savepoint.h"
#include "Platform/Log.h"
#include "Queue/MailAction.h"
#include "Queue/QueueStore.h"
#include "Storage/Records.h"

#include <exception>
#include <limits>
#include <string>

namespace corvane {

namespace {

// A kept rule with its conditions folded and the actions that can run on this account now.
struct PreparedRule {
    RuleMatcher matcher;
    std::vector<MailRule::Action> actions;
    bool stopProcessing;
};

// The candidates in id order. Walked from the message side, so a run over new mail reads only
// the rows above the cursor, not every link of a large inbox.
std::vector<Message> inboxMessages(Connection& db, std::int64_t accountId, std::int64_t inbox,
    std::optional<std::int64_t> aboveId, std::optional<std::int64_t> upToId)
{
    return fetchAll<Message>(db,
        "SELECT m.* FROM message m NOT INDEXED "
        "WHERE m.id > ? AND m.id <= ? AND m.account_id = ? AND m.screener_state IS NULL "
        "AND EXISTS (SELECT 1 FROM message_mailbox mm WHERE mm.message_id = m.id AND mm.mailbox_id = ?) "
        "ORDER BY m.id LIMIT ?",
        aboveId.value_or(0), upToId.value_or(std::numeric_limits<std::int64_t>::max()), accountId, inbox,
        NewInboxMail::runLimit);
}

// The one move or archive chosen for a message goes last, after every other action.
struct ChosenActions {
    std::vector<MailAction> actions;
    std::optional<MailAction> placement;

    void take(const MailRule::Action& action, std::int64_t inbox)
    {
        switch (action.kind) {
        case MailRule::ActionKind::markRead:
            actions.push_back(MailAction::setSeen(true));
            return;
        case MailRule::ActionKind::flag:
            actions.push_back(MailAction::setFlagged(true));
            return;
        case MailRule::ActionKind::label:
            actions.push_back(MailAction::label(*action.mailboxId));
            return;
        case MailRule::ActionKind::move:
            if (!placement) {
                placement = MailAction::move(inbox, *action.mailboxId);
            }
            return;
        case MailRule::ActionKind::archive:
            if (!placement) {
                placement = MailAction::archive(inbox);
            }
            return;
        }
    }
};

// The message's actions in one savepoint: a failure takes back only this message's rows and
// counter changes.
std::int64_t queue(Connection& db, MailboxCounters::Changes& counters, QueueStore::Batch& batch,
    const ChosenActions& chosen, std::int64_t messageId)
{
    const MailboxCounters::Changes before = counters;
    Savepoint savepoint(db, "rule_actions");
    try {
        std::int64_t queued = 0;
        const auto enqueue = [&](const MailAction& action) {
            if (batch.enqueue(action, messageId)) {
                ++queued;
            }
        };
        for (const MailAction& action : chosen.actions) {
            enqueue(action);
        }
        if (chosen.placement) {
            enqueue(*chosen.placement);
        }
        savepoint.release();
        return queued;
    } catch (const std::exception& error) {
        // A failure that ended the whole transaction ends the run too.
        if (!db.isInTransaction()) {
            throw;
        }
        batch.forget();
        counters = before;
        Log::error(Log::Category::automation,
            "Regelåtgärderna för meddelande " + std::to_string(messageId) + " kunde inte köas: " + error.what());
        return 0;
    }
}

}  // namespace

RuleStore::RuleRun RuleStore::applyRules(Connection& db, MailboxCounters::Changes& counters, std::int64_t accountId,
    std::optional<std::int64_t> aboveId, std::optional<std::int64_t> upToId, std::optional<std::int64_t> onlyRule,
    std::chrono::system_clock::time_point now)
{
    std::vector<MailRule> kept;
    for (MailRule& rule : rules(db)) {
        const bool forAccount = !rule.accountId || *rule.accountId == accountId;
        if (rule.enabled && forAccount && (!onlyRule || rule.id == onlyRule)) {
            kept.push_back(std::move(rule));
        }
    }
    if (kept.empty()) {
        return {};
    }
    const std::optional<std::int64_t> inbox = NewInboxMail::inbox(db, accountId);
    if (!inbox) {
        return {};
    }

    std::vector<PreparedRule> prepared;
    for (const MailRule& rule : kept) {
        PreparedRule entry{RuleMatcher(rule), {}, rule.stopProcessing};
        for (const MailRule::Action& action : rule.actions) {
            if (action.kind == MailRule::ActionKind::move || action.kind == MailRule::ActionKind::label) {
                // A target deleted or moved to another account since the rule was saved.
                try {
                    validateTarget(db, rule, action);
                } catch (const RuleError& error) {
                    Log::warning(Log::Category::automation,
                        "Regel " + std::to_string(rule.id.value_or(0)) + " har ett ogiltigt mål för konto "
                            + std::to_string(accountId) + " och åtgärden hoppas över: " + error.what());
                    continue;
                }
            }
            entry.actions.push_back(action);
        }
        prepared.push_back(std::move(entry));
    }

    RuleRun run;
    QueueStore::Batch batch(db, counters, accountId, now);
    for (const Message& message : inboxMessages(db, accountId, *inbox, aboveId, upToId)) {
        const RuleMatcher::FoldedCandidate candidate{MailRule::Candidate(message)};
        ChosenActions chosen;
        bool matched = false;
        for (const PreparedRule& rule : prepared) {
            if (!rule.matcher.matches(candidate)) {
                continue;
            }
            matched = true;
            for (const MailRule::Action& action : rule.actions) {
                chosen.take(action, *inbox);
            }
            if (rule.stopProcessing) {
                break;
            }
        }
        if (!matched) {
            continue;
        }
        ++run.matchedMessages;
        run.actions += queue(db, counters, batch, chosen, *message.id);
    }
    return run;
}

RuleStore::RuleRun RuleStore::applyRulesToNewMail(std::int64_t accountId) const
{
    return store_.database()->countedWrite([&](Connection& db, MailboxCounters::Changes& counters) -> RuleRun {
        // Mail the screener has yet to see may be mail it holds or blocks: a rule's move would take
        // it out of the inbox before the screener could.
        const std::int64_t screened = ScreenerStore::screenedThrough(db, accountId);
        const std::optional<std::int64_t> cursor
            = NewInboxMail::advance(db, AutomationSettings::rulesCursorKey(accountId), accountId, screened);
        if (!cursor) {
            return {};
        }
        return applyRules(db, counters, accountId, cursor, screened, std::nullopt, store_.clock().now());
    });
}

RuleStore::RuleRun RuleStore::applyRulesToInbox(
    std::optional<std::int64_t> accountId, std::optional<std::int64_t> ruleId) const
{
    return store_.database()->countedWrite([&](Connection& db, MailboxCounters::Changes& counters) {
        std::vector<std::int64_t> accounts;
        if (accountId) {
            accounts.push_back(*accountId);
        } else {
            Statement active = db.prepare("SELECT id FROM account WHERE status = 'active' ORDER BY id");
            while (active.step()) {
                accounts.push_back(active.columnInt64(0));
            }
        }
        RuleRun total;
        const auto now = store_.clock().now();
        for (const std::int64_t account : accounts) {
            const RuleRun run = applyRules(db, counters, account, std::nullopt, std::nullopt, ruleId, now);
            total.matchedMessages += run.matchedMessages;
            total.actions += run.actions;
        }
        return total;
    });
}

}  // namespace corvane
