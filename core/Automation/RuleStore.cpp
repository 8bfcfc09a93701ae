/*
 * Stores the user's rules in the rule table and reads them back. Conditions and actions are kept
 * as JSON text in the rule's own row, and MailRuleCoding converts them both ways. Reads go through
 * the database's reader and changes through its writer, while the static rules() works on a
 * connection the caller already holds, as a run over mail does inside its write. The sort order
 * decides which rule acts first, so saving and reordering must maintain it.
 */
#include "Automation/RuleStore.h"

#include "Automation/MailRuleCoding.h"
#include "Coding/StoredForms.h"
#include "Database/Connection.h"

namespace corvane {

RuleStore::RuleStore(MailStore store)
    : store_(std::move(store))
{
}

std::vector<MailRule> RuleStore::rules() const
{
    return store_.database()->reader().read([](Connection& db) { return rules(db); });
}

std::vector<MailRule> RuleStore::rules(Connection& db)
{
    // The id breaks ties, since two rules can share a sort order after a partial reorder.
    Statement statement = db.prepare("SELECT id, name, account_id, match_all, conditions_json, actions_json, "
                                     "enabled, stop_processing, sort_order FROM rule ORDER BY sort_order, id");
    std::vector<MailRule> result;
    while (statement.step()) {
        result.push_back(MailRule{
            .id = statement.columnInt64(0),
            .name = statement.columnText(1),
            .accountId = statement.optionalInt64(2),
            .matchAll = statement.columnInt64(3) != 0,
            .conditions = MailRuleCoding::conditions(statement.columnTextView(4)),
            .actions = MailRuleCoding::actions(statement.columnTextView(5)),
            .enabled = statement.columnInt64(6) != 0,
            .stopProcessing = statement.columnInt64(7) != 0,
            .sortOrder = statement.columnInt64(8),
        });
    }
    return result;
}

MailRule RuleStore::saveRule(const MailRule& rule, std::chrono::system_clock::time_point now) const
{
    return store_.database()->writer().write([&](Connection& db) {
        // Checked on the write's own connection, before any statement changes a row, so a refused
        // rule leaves the table as it was.
        validate(db, rule);
        const std::string conditions = MailRuleCoding::conditionsJson(rule.conditions);
        const std::string actions = MailRuleCoding::actionsJson(rule.actions);
        if (rule.id) {
            // The sort order is left out on purpose: an edit must not move the rule, and only
            // reorderRules changes the position of a stored one.
            db.execute("UPDATE rule SET name = ?, account_id = ?, match_all = ?, conditions_json = ?, "
                       "actions_json = ?, enabled = ?, stop_processing = ? WHERE id = ?",
                rule.name, rule.accountId, rule.matchAll, conditions, actions, rule.enabled, rule.stopProcessing,
                *rule.id);
            return rule;
        }
        Statement last = db.prepare("SELECT MAX(sort_order) FROM rule");
        last.step();
        // MAX over an empty table still gives one row, holding NULL, so the first rule gets 0.
        // Gaps left by deletions are not filled: with positions 0, 1 and 5 the next rule gets 6.
        const std::int64_t position = last.isNull(0) ? 0 : last.columnInt64(0) + 1;
        db.execute("INSERT INTO rule (name, account_id, match_all, conditions_json, actions_json, enabled, "
                   "stop_processing, sort_order, is_advanced, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?)",
            rule.name, rule.accountId, rule.matchAll, conditions, actions, rule.enabled, rule.stopProcessing, position,
            StoredForms::formatDate(now));
        MailRule stored = rule;
        // Must be read on this connection before another insert replaces it.
        stored.id = db.lastInsertRowId();
        stored.sortOrder = position;
        return stored;
    });
}

void RuleStore::deleteRule(std::int64_t id) const
{
    store_.database()->writer().write([&](Connection& db) { db.execute("DELETE FROM rule WHERE id = ?", id); });
}

void RuleStore::setRuleEnabled(std::int64_t id, bool enabled) const
{
    store_.database()->writer().write(
        [&](Connection& db) { db.execute("UPDATE rule SET enabled = ? WHERE id = ?", enabled, id); });
}

// With ids 7 and 3, rule 7 gets 0 and rule 3 gets 1. An unlisted rule 5 already at 0 then ties
// with 7 and comes first by its lower id, so a full order needs the full list.
void RuleStore::reorderRules(const std::vector<std::int64_t>& ids) const
{
    store_.database()->writer().write([&](Connection& db) {
        Statement update = db.prepare("UPDATE rule SET sort_order = ? WHERE id = ?");
        for (std::size_t position = 0; position < ids.size(); ++position) {
            // One prepared statement serves the whole list; it has to be reset before it can take
            // new values and run again.
            update.reset();
            update.bindAll(static_cast<std::int64_t>(position), ids[position]);
            update.run();
        }
    });
}

}  // namespace corvane
