/*
 * Brings the seen, flagged and answered flags of stored messages in line with the server's. One
 * write transaction compares each row, updates those that differ, replays the user's queued
 * actions over them and then recounts the mailboxes and threads concerned. Remote ids without a
 * stored row are skipped.
 */
#include "Storage/MailStore.h"

#include "Storage/Connection.h"

namespace corvane {

void MailStore::updateFlags(std::int64_t accountId, const std::map<std::string, RemoteFlags>& flags) const
{
    if (flags.empty()) {
        return;
    }
    database_->writer().write([&](Connection& db) {
        Statement select = db.prepare("SELECT id, thread_id, is_seen, is_flagged, is_answered FROM message "
                                      "WHERE account_id = ? AND remote_id = ?");
        Statement update = db.prepare("UPDATE message SET is_seen = ?, is_flagged = ?, is_answered = ? WHERE id = ?");
        Statement links = db.prepare("SELECT mailbox_id FROM message_mailbox WHERE message_id = ?");
        std::set<std::int64_t> mailboxes;
        std::set<std::int64_t> threads;
        std::set<std::int64_t> changed;
        for (const auto& [remoteId, server] : flags) {
            select.reset();
            select.bindAll(accountId, remoteId);
            if (!select.step()) {
                continue;
            }
            const std::int64_t id = select.columnInt64(0);
            const std::optional<std::int64_t> threadId = select.optionalInt64(1);
            // Columns become bools before the comparison, so any nonzero value counts as set. An
            // unchanged row costs no write, and its mailboxes and thread are not recounted on its
            // account.
            const bool unchanged = (select.columnInt64(2) != 0) == server.seen
                && (select.columnInt64(3) != 0) == server.flagged && (select.columnInt64(4) != 0) == server.answered;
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
            while (links.step()) {
                mailboxes.insert(links.columnInt64(0));
            }
            if (threadId) {
                threads.insert(*threadId);
            }
            changed.insert(id);
        }
        // The replay has to follow the server's flags and precede the recounts, so that the counts
        // include what the queued actions put back. Mailboxes it returns join those already
        // collected.
        const std::set<std::int64_t> replayed = reapplyQueuedActions(db, accountId, changed);
        mailboxes.insert(replayed.begin(), replayed.end());
        recount(db, mailboxes);
        recountThreads(db, threads);
    });
}

// No recount is needed: the unread and total counts are built from links and is_seen, not from
// is_answered.
void MailStore::setAnswered(std::int64_t messageId) const
{
    database_->writer().write(
        [&](Connection& db) { db.execute("UPDATE message SET is_answered = 1 WHERE id = ?", messageId); });
}

}  // namespace corvane
