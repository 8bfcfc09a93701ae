#include "Queue/QueueStore.h"

#include "Database/Connection.h"
#include "Folders/IMAPRemoteId.h"
#include "Storage/AppDatabase.h"
#include "Storage/MessageStore.h"
#include "Storage/Records.h"

#include <algorithm>
#include <iterator>
#include <variant>

namespace corvane {

namespace {

using State = QueuedAction::State;

// What a change does to the row it was handed.
enum class RowChange { none, write, remove };

// The one road by which a queue row changes: the row is read by id and decoded, the change edits
// the decoded entry, and the whole row is written back with a freshly encoded payload, so the
// state and start time inside the JSON and the columns beside it never disagree. A missing or
// undecodable row is left alone and answers none.
template <class Change>
RowChange changeEntry(Connection& db, std::int64_t id, Change&& change)
{
    std::optional<PendingOperation> row;
    try {
        row = fetchByKey<PendingOperation>(db, id);
    } catch (const RecordDecodingError&) {
        // A column of the wrong type makes the row as undecodable as a broken payload; the
        // listings report it.
        return RowChange::none;
    }
    if (!row) {
        return RowChange::none;
    }
    std::optional<QueuedAction> entry = QueueStore::decode(*row);
    if (!entry) {
        return RowChange::none;
    }
    const RowChange outcome = change(*entry);
    if (outcome == RowChange::write) {
        row->payload = QueueStore::encode(QueuePayload{.messageId = entry->messageId,
            .action = entry->action,
            .state = entry->state,
            .notBefore = entry->notBefore,
            .sendAttempted = entry->sendAttempted,
            .remoteDraftId = entry->remoteDraftId});
        row->attempts = entry->attempts;
        row->lastError = entry->lastError;
        update(db, *row);
    } else if (outcome == RowChange::remove) {
        deleteByKey<PendingOperation>(db, id);
    }
    return outcome;
}

std::optional<std::int64_t> mailboxWithRemoteId(Connection& db, std::int64_t accountId, const std::string& remoteId)
{
    Statement statement = db.prepare("SELECT id FROM mailbox WHERE account_id = ? AND remote_id = ?");
    statement.bindAll(accountId, remoteId);
    if (!statement.step()) {
        return std::nullopt;
    }
    return statement.columnInt64(0);
}

}  // namespace

QueueStore::QueueSummary QueueStore::queueSummary(Connection& db)
{
    QueueSummary summary;
    for (const QueuedAction& entry : queuedActions(db, std::nullopt)) {
        if (entry.state == State::failed) {
            ++summary.failedSends;
        } else {
            ++summary.waiting;
        }
    }
    return summary;
}

std::vector<QueuedAction> QueueStore::queuedActions(std::optional<std::int64_t> accountId) const
{
    return store_.database()->reader().read([&](Connection& db) { return queuedActions(db, accountId); });
}

bool QueueStore::markRunning(std::int64_t id) const
{
    return store_.database()->writer().write([&](Connection& db) {
        // The claim: of two passes over the same row only the first finds it pending.
        return changeEntry(db, id, [](QueuedAction& entry) {
            if (entry.state != State::pending) {
                return RowChange::none;
            }
            entry.attempts = QueuedAction::attemptsAfterOneMore(entry.attempts);
            entry.state = State::running;
            entry.notBefore.reset();
            // Kept through every later change of the row, so that whichever try comes next asks
            // the server first whether this one went out.
            if (entry.action.kind() == MailAction::Kind::send) {
                entry.sendAttempted = true;
            }
            return RowChange::write;
        }) == RowChange::write;
    });
}

void QueueStore::setRemoteDraft(
    std::int64_t accountId, const std::string& messageIdHeader, const std::optional<std::string>& draftId) const
{
    store_.database()->writer().write([&](Connection& db) {
        for (const QueuedAction& queued : queuedActions(db, accountId)) {
            const auto* send = std::get_if<MailAction::Send>(&queued.action.value);
            if (!send || send->message.messageId != messageIdHeader) {
                continue;
            }
            changeEntry(db, queued.id, [&](QueuedAction& entry) {
                entry.remoteDraftId = draftId;
                return RowChange::write;
            });
        }
    });
}

std::optional<std::string> QueueStore::remoteDraft(std::int64_t accountId, const std::string& messageIdHeader) const
{
    for (const QueuedAction& queued : queuedActions(accountId)) {
        const auto* send = std::get_if<MailAction::Send>(&queued.action.value);
        if (send && send->message.messageId == messageIdHeader && queued.remoteDraftId) {
            return queued.remoteDraftId;
        }
    }
    return std::nullopt;
}

void QueueStore::completeAction(std::int64_t id) const
{
    store_.database()->writer().write([&](Connection& db) { deleteByKey<PendingOperation>(db, id); });
}

void QueueStore::retryAction(std::int64_t id, double afterSeconds, const std::string& error, bool countsAsAttempt) const
{
    store_.database()->writer().write([&](Connection& db) {
        const auto delay = std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<double>(afterSeconds));
        const auto startTime = store_.clock().now() + delay;
        changeEntry(db, id, [&](QueuedAction& entry) {
            if (!countsAsAttempt) {
                // Written so that a damaged count at the bottom of the range cannot overflow.
                entry.attempts = entry.attempts > 0 ? entry.attempts - 1 : 0;
            }
            entry.lastError = error;
            entry.state = State::pending;
            entry.notBefore = startTime;
            return RowChange::write;
        });
    });
}

void QueueStore::failAction(std::int64_t id, const std::string& error) const
{
    store_.database()->writer().write([&](Connection& db) {
        changeEntry(db, id, [&](QueuedAction& entry) {
            // Only a send waits for the user; any other action's local change stays until a sync
            // brings the server's state.
            if (entry.action.kind() != MailAction::Kind::send) {
                return RowChange::remove;
            }
            entry.lastError = error;
            entry.state = State::failed;
            entry.notBefore.reset();
            return RowChange::write;
        });
    });
}

void QueueStore::retryFailed(std::int64_t id) const
{
    store_.database()->writer().write([&](Connection& db) {
        changeEntry(db, id, [](QueuedAction& entry) {
            if (entry.state != State::failed) {
                return RowChange::none;
            }
            entry.attempts = 0;
            entry.lastError.reset();
            entry.state = State::pending;
            entry.notBefore.reset();
            return RowChange::write;
        });
    });
}

void QueueStore::discardAction(std::int64_t id) const
{
    store_.database()->writer().write([&](Connection& db) {
        changeEntry(db, id, [&](const QueuedAction& entry) {
            // The draft the send was built from becomes editable again; a draft that is gone
            // changes nothing.
            if (const auto* send = std::get_if<MailAction::Send>(&entry.action.value); send && send->message.draftId) {
                db.execute("UPDATE draft SET state = 'editing' WHERE id = ?", *send->message.draftId);
            }
            return RowChange::none;
        });
        // Deleted whatever the payload holds, so an undecodable row can still be discarded.
        deleteByKey<PendingOperation>(db, id);
    });
}

std::vector<std::int64_t> QueueStore::recoverInterruptedActions() const
{
    return store_.database()->writer().write([&](Connection& db) {
        std::vector<std::int64_t> sends;
        for (const QueuedAction& listed : queuedActions(db, std::nullopt)) {
            if (listed.state != State::running) {
                continue;
            }
            changeEntry(db, listed.id, [](QueuedAction& entry) {
                entry.state = State::pending;
                entry.notBefore.reset();
                return RowChange::write;
            });
            if (listed.action.kind() == MailAction::Kind::send) {
                sends.push_back(listed.id);
            }
        }
        return sends;
    });
}

void QueueStore::restoreServerPlacement(std::int64_t messageId) const
{
    store_.database()->countedWrite([&](Connection& db, MailboxCounters::Changes& counters) {
        const std::optional<Message> stored = MessageStore::message(db, messageId);
        if (!stored) {
            return;
        }
        const auto parsed = IMAPRemoteId::parse(stored->remoteId);
        const auto folder = parsed ? mailboxWithRemoteId(db, stored->accountId, parsed->path) : std::nullopt;
        if (!folder) {
            // Only the provider knows where the message is: forget the cursors so the next sync
            // reads every message again and brings the server's placement back.
            db.execute("UPDATE sync_state SET gmail_history_id = NULL, graph_delta_link = NULL WHERE account_id = ?",
                stored->accountId);
            return;
        }
        const std::set<std::int64_t> before = MessageStore::mailboxIds(db, messageId);
        // The folder named by the remote id is where the server still holds the message; labels
        // are no folders and stay.
        db.execute("DELETE FROM message_mailbox WHERE message_id = ? AND mailbox_id <> ? "
                   "AND mailbox_id IN (SELECT id FROM mailbox WHERE is_label = 0)",
            messageId, *folder);
        db.execute("INSERT OR IGNORE INTO message_mailbox (message_id, mailbox_id, uid) VALUES (?, ?, NULL)", messageId,
            *folder);
        const std::set<std::int64_t> after = MessageStore::mailboxIds(db, messageId);
        std::set<std::int64_t> changed;
        std::set_symmetric_difference(
            before.begin(), before.end(), after.begin(), after.end(), std::inserter(changed, changed.end()));
        for (const std::int64_t mailboxId : changed) {
            counters.recountFully(mailboxId);
        }
    });
}

}  // namespace corvane
