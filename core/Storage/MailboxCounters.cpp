/*
 * Keeps the unread and total counts of mailboxes current, by adding differences where it can and
 * counting the links where it must. Changes gathers the differences, and apply writes them through
 * the caller's connection and returns the resulting counts. Passing these to remember is what lets
 * the next apply take the short way; until then apply has forgotten those mailboxes and would
 * count them in full. The mutex guards the remembered counts, not the database work.
 */
#include "Storage/MailboxCounters.h"

#include "Database/Connection.h"

namespace corvane {

// Values here are differences that start at 0, so they may go below zero. Linking an unread
// message and unlinking a read one leaves total 0 and unread +1.
void MailboxCounters::Changes::linked(std::int64_t mailboxId, bool unread)
{
    Counts& counts = changes_[mailboxId];
    counts.total += 1;
    counts.unread += unread ? 1 : 0;
}

void MailboxCounters::Changes::unlinked(std::int64_t mailboxId, bool unread)
{
    Counts& counts = changes_[mailboxId];
    counts.total -= 1;
    counts.unread -= unread ? 1 : 0;
}

// The flag is the new state: true adds one unread message, false takes one away. The total stays.
void MailboxCounters::Changes::unreadChanged(std::int64_t mailboxId, bool unread)
{
    changes_[mailboxId].unread += unread ? 1 : -1;
}

// A full count takes precedence over differences recorded for the same mailbox, before or after
// this call.
void MailboxCounters::Changes::recountFully(std::int64_t mailboxId)
{
    full_.insert(mailboxId);
}

// Includes mailboxes whose differences cancel out.
std::set<std::int64_t> MailboxCounters::Changes::mailboxes() const
{
    std::set<std::int64_t> named = full_;
    for (const auto& entry : changes_) {
        named.insert(entry.first);
    }
    return named;
}

void MailboxCounters::recount(Connection& db, const std::set<std::int64_t>& mailboxIds)
{
    if (mailboxIds.empty()) {
        return;
    }
    // Messages waiting in the screener are not unread yet; snoozed ones are. Only the mailbox's
    // own links are walked (each probed in the small index of unseen ids), so the cost follows
    // the mailbox's size rather than all unread mail; the few screener-held ones are taken off.
    Statement statement = db.prepare(R"sql(
        UPDATE mailbox SET
            unread_count = (
                SELECT COUNT(*) FROM message_mailbox mm
                WHERE mm.mailbox_id = ?1
                  AND EXISTS (SELECT 1 FROM message m INDEXED BY message_unseen
                              WHERE m.id = mm.message_id AND m.is_seen = 0)
            ) - (
                SELECT COUNT(*) FROM message m INDEXED BY message_screener
                WHERE m.screener_state = 'pending' AND m.is_seen = 0
                  AND EXISTS (SELECT 1 FROM message_mailbox mm WHERE mm.message_id = m.id AND mm.mailbox_id = ?1)
            ),
            total_count = (SELECT COUNT(*) FROM message_mailbox WHERE mailbox_id = ?1)
        WHERE id = ?1
    )sql");
    for (const std::int64_t mailboxId : mailboxIds) {
        statement.reset();
        statement.bind(1, mailboxId);
        statement.run();
    }
}

std::optional<MailboxCounters::Counts> MailboxCounters::known(std::int64_t mailboxId) const
{
    std::lock_guard lock(mutex_);
    const auto found = known_.find(mailboxId);
    if (found == known_.end()) {
        return std::nullopt;
    }
    return found->second;
}

// Adds a difference only if the stored counts equal the remembered ones. With 3 unread of 10 in
// both places, one new unread message gives 4 of 11; if 2 of 10 was remembered, the mailbox is
// counted from its links.
std::map<std::int64_t, MailboxCounters::Counts> MailboxCounters::apply(Connection& db, const Changes& changes)
{
    std::map<std::int64_t, Counts> written;
    std::set<std::int64_t> full = changes.full_;
    Statement stored = db.prepare("SELECT unread_count, total_count FROM mailbox WHERE id = ?");
    Statement update = db.prepare("UPDATE mailbox SET unread_count = ?, total_count = ? WHERE id = ?");
    for (const auto& [mailboxId, change] : changes.changes_) {
        // The full count reads the rows themselves, so adding the difference too could count a
        // change twice.
        if (full.contains(mailboxId)) {
            continue;
        }
        stored.reset();
        stored.bind(1, mailboxId);
        if (!stored.step()) {
            // No such mailbox: nothing to count.
            continue;
        }
        const Counts current{stored.columnInt64(0), stored.columnInt64(1)};
        stored.reset();
        // A mailbox with no remembered counts also differs here, so its first apply counts in
        // full.
        if (known(mailboxId) != current) {
            full.insert(mailboxId);
            continue;
        }
        const Counts next{current.unread + change.unread, current.total + change.total};
        // Equal counts need no write, but they are still returned so that they can be remembered.
        if (next != current) {
            update.reset();
            update.bindAll(next.unread, next.total, mailboxId);
            update.run();
        }
        written.emplace(mailboxId, next);
    }

    recount(db, full);
    for (const std::int64_t mailboxId : full) {
        stored.reset();
        stored.bind(1, mailboxId);
        // A mailbox without a row gets no result.
        if (stored.step()) {
            written.emplace(mailboxId, Counts{stored.columnInt64(0), stored.columnInt64(1)});
        }
    }
    stored.reset();

    // Taken only now because known locks the same mutex in the loop above.
    std::lock_guard lock(mutex_);
    for (const auto& entry : written) {
        known_.erase(entry.first);
    }
    return written;
}

void MailboxCounters::remember(const std::map<std::int64_t, Counts>& written)
{
    std::lock_guard lock(mutex_);
    for (const auto& [mailboxId, counts] : written) {
        known_[mailboxId] = counts;
    }
}

// Makes the next apply count each mailbox it is given in full.
void MailboxCounters::forgetAll()
{
    std::lock_guard lock(mutex_);
    known_.clear();
}

}  // namespace corvane
