/*
 * Brings stored messages into line with the seen, flagged and answered flags a server reports,
 * matching rows by account and remote id. Row updates, mailbox counter changes, queued actions and
 * thread recounts all happen inside one counted write. A separate entry point marks a single
 * message answered by its local id.
 */
#include "Ingestion/Ingestion.h"

#include "Database/Connection.h"
#include "Queue/QueueStore.h"
#include "Storage/AppDatabase.h"
#include "Storage/MailboxCounters.h"
#include "Storage/MessageStore.h"

namespace corvane {

void Ingestion::updateFlags(std::int64_t accountId, const std::map<std::string, RemoteFlags>& flags) const
{
    if (flags.empty()) {
        return;
    }
    store_.database()->countedWrite([&](Connection& db, MailboxCounters::Changes& mailboxes) {
        Statement select
            = db.prepare("SELECT id, thread_id, is_seen, is_flagged, is_answered, "
                         "screener_state IS 'pending' FROM message WHERE account_id = ? AND remote_id = ?");
        Statement update = db.prepare("UPDATE message SET is_seen = ?, is_flagged = ?, is_answered = ? WHERE id = ?");
        Statement links = db.prepare("SELECT mailbox_id FROM message_mailbox WHERE message_id = ?");
        std::set<std::int64_t> threads;
        std::set<std::int64_t> changed;
        for (const auto& [remoteId, server] : flags) {
            select.reset();
            select.bindAll(accountId, remoteId);
            // A remote id with no stored row is skipped; flags alone never create a message.
            if (!select.step()) {
                continue;
            }
            const std::int64_t id = select.columnInt64(0);
            const std::optional<std::int64_t> threadId = select.optionalInt64(1);
            const bool wasSeen = select.columnInt64(2) != 0;
            const bool heldInScreener = select.columnInt64(5) != 0;
            // A row that already matches on all three flags is left out of the update, the
            // counters, the thread recount and the reapplied actions.
            const bool unchanged = wasSeen == server.seen && (select.columnInt64(3) != 0) == server.flagged
                && (select.columnInt64(4) != 0) == server.answered;
            select.reset();
            if (unchanged) {
                continue;
            }
            // Here the server's answered flag wins, false included.
            update.reset();
            update.bindAll(server.seen, server.flagged, server.answered, id);
            update.run();
            links.reset();
            links.bind(1, id);
            // Messages held in the screener count in no unread counter either way.
            while (links.step()) {
                if (wasSeen != server.seen && !heldInScreener) {
                    // The second argument is the new unread state: a stored unread message that
                    // the server reports as seen passes false, the reverse passes true.
                    mailboxes.unreadChanged(links.columnInt64(0), !server.seen);
                } else {
                    mailboxes.touched(links.columnInt64(0));
                }
            }
            if (threadId) {
                threads.insert(*threadId);
            }
            changed.insert(id);
        }
        // Runs after the loop, since the server's flags have just overwritten these rows, and
        // before the recount, so that threads are counted from the final rows.
        QueueStore::reapplyQueuedActions(db, accountId, changed, mailboxes);
        MessageStore::recountThreads(db, threads);
    });
}

// Leaves the mailbox counters alone, as being answered plays no part in whether a message is
// unread. An unknown id updates nothing.
void Ingestion::setAnswered(std::int64_t messageId) const
{
    store_.database()->writer().write(
        [&](Connection& db) { db.execute("UPDATE message SET is_answered = 1 WHERE id = ?", messageId); });
}

}  // namespace corvane
