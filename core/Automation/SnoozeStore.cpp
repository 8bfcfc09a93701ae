/*
 * Keeps each snooze in two places, the message's snoozed_until and a row in the snooze table, and
 * changes both in one transaction. snooze() sets them, unsnooze() clears them, and
 * wakeDueSnoozes() clears the first, stamps the second and queues the message as unread.
 * nextSnoozeWake() reads the earliest pending time, from which a caller can tell when waking is
 * next due.
 */
#include "Automation/SnoozeStore.h"

#include "Automation/SnoozeError.h"
#include "Coding/StoredForms.h"
#include "Database/Connection.h"
#include "Database/Statement.h"
#include "Queue/MailAction.h"
#include "Queue/QueueStore.h"
#include "Storage/SidebarStore.h"

#include <utility>

namespace corvane {

SnoozeStore::SnoozeStore(MailStore store)
    : store_(std::move(store))
{
}

void SnoozeStore::snooze(const std::vector<std::int64_t>& messageIds, TimePoint until, TimePoint now) const
{
    // A wake time equal to now is refused too, before the transaction opens.
    if (!(until > now)) {
        throw SnoozeError::timeInPast();
    }
    const std::string untilText = StoredForms::formatDate(until);
    const std::string nowText = StoredForms::formatDate(now);
    store_.database()->writer().write([&](Connection& db) {
        for (const std::int64_t id : messageIds) {
            Statement exists = db.prepare("SELECT 1 FROM message WHERE id = ?");
            exists.bindAll(id);
            if (!exists.step()) {
                continue;
            }
            db.execute("UPDATE message SET snoozed_until = ? WHERE id = ?", untilText, id);
            // Removing the old row first leaves one row per message and drops the woke_at of an
            // earlier, finished snooze.
            db.execute("DELETE FROM snooze WHERE message_id = ?", id);
            db.execute("INSERT INTO snooze (message_id, until, created_at) VALUES (?, ?, ?)", id, untilText, nowText);
        }
    });
}

void SnoozeStore::unsnooze(const std::vector<std::int64_t>& messageIds) const
{
    store_.database()->writer().write([&](Connection& db) {
        for (const std::int64_t id : messageIds) {
            db.execute("UPDATE message SET snoozed_until = NULL WHERE id = ?", id);
            // Deleting the row, where waking keeps it, leaves no woke_at behind, so the message
            // does not count as returned.
            db.execute("DELETE FROM snooze WHERE message_id = ?", id);
        }
    });
}

std::vector<std::int64_t> SnoozeStore::wakeDueSnoozes(TimePoint now) const
{
    const std::string nowText = StoredForms::formatDate(now);
    return store_.database()->countedWrite([&](Connection& db, MailboxCounters::Changes& counters) {
        // The due messages are collected first and the statement is closed at the end of its
        // block, because the loop below changes the very column this query selects on.
        std::vector<std::pair<std::int64_t, std::int64_t>> due;
        {
            // INDEXED BY makes SQLite refuse the query if that index cannot be used, rather than
            // scan the table. The times are compared as text, so this holds only while
            // formatDate's form sorts in time order.
            Statement statement = db.prepare("SELECT id, account_id FROM message INDEXED BY message_snoozed "
                                             "WHERE snoozed_until IS NOT NULL AND snoozed_until <= ?");
            statement.bindAll(nowText);
            while (statement.step()) {
                due.emplace_back(statement.columnInt64(0), statement.columnInt64(1));
            }
        }
        std::vector<std::int64_t> woken;
        for (const auto& [id, accountId] : due) {
            db.execute("UPDATE message SET snoozed_until = NULL WHERE id = ?", id);
            db.execute("UPDATE snooze SET woke_at = ? WHERE message_id = ?", nowText, id);
            // Uses the same connection and counters as the updates, so waking and the queued
            // change are committed together.
            QueueStore::enqueue(db, counters, MailAction::setSeen(false), accountId, id, std::nullopt, now);
            woken.push_back(id);
        }
        return woken;
    });
}

std::optional<SnoozeStore::TimePoint> SnoozeStore::nextSnoozeWake() const
{
    return store_.database()->reader().read([](Connection& db) -> std::optional<TimePoint> {
        Statement statement = db.prepare("SELECT MIN(snoozed_until) FROM message WHERE snoozed_until IS NOT NULL");
        // MIN returns one row even when no message is snoozed, with NULL in it, so the null check
        // is what detects that case.
        if (!statement.step() || statement.isNull(0)) {
            return std::nullopt;
        }
        return StoredForms::parseDate(statement.columnText(0));
    });
}

std::int64_t SnoozeStore::snoozedCount() const
{
    return store_.database()->reader().read([](Connection& db) { return SidebarStore::snoozedCount(db); });
}

}  // namespace corvane
