/*
 * Builds a small mail database for queue tests and reads it back. Each adder runs one write and
 * returns the id that the insert filled in, so data goes in by dependency: account first, then
 * mailboxes and threads, then messages, then queue rows that point at them. The readers go back to
 * the store for each call, so they show what an operation left there and not what a test object
 * still holds. The clock supplies the timestamps, and a per-fixture counter supplies message
 * remote ids.
 */
#pragma once

#include "Coding/StoredForms.h"
#include "Queue/QueueStore.h"
#include "Storage/MailboxCounters.h"
#include "Storage/MessageStore.h"
#include "Storage/Records.h"
#include "StoreTest.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace corvane::testing {

// The store fixture with a small mail world written directly: accounts, mailboxes, messages
// and raw queue rows, and readers for what the queue operations leave behind.
class QueueStoreTest : public StoreTest {
protected:
    using Ids = std::set<std::int64_t>;
    using State = QueuedAction::State;
    // (unread, total) of a mailbox.
    using Counters = std::pair<std::int64_t, std::int64_t>;

    std::int64_t addAccount(AccountKind kind, const std::string& email = "me@example.com")
    {
        return write([&](Connection& db) {
            Account account{.kind = kind, .email = email, .color = "blue", .createdAt = clock->now()};
            insert(db, account);
            return *account.id;
        });
    }

    std::int64_t addMailbox(std::int64_t accountId, const std::string& remoteId, MailboxRole role = MailboxRole::custom,
        bool isLabel = false, std::int64_t sortOrder = 0)
    {
        return write([&](Connection& db) {
            Mailbox mailbox(std::nullopt, accountId, remoteId, remoteId, std::nullopt, role, isLabel);
            mailbox.sortOrder = sortOrder;
            insert(db, mailbox);
            return *mailbox.id;
        });
    }

    // The unread count is stored as given and the message count is fixed at 1. addMessage recounts
    // mailboxes but not threads, so the caller has to pass a number that fits the messages it
    // adds.
    std::int64_t addThread(std::int64_t accountId, std::int64_t unread)
    {
        return write([&](Connection& db) {
            MailThread thread{.accountId = accountId,
                .subjectNorm = "s",
                .lastDate = clock->now(),
                .messageCount = 1,
                .unreadCount = unread};
            insert(db, thread);
            return *thread.id;
        });
    }

    // Counters are set from the links, as a sync leaves them.
    std::int64_t addMessage(std::int64_t accountId, bool seen, const std::vector<std::int64_t>& mailboxes,
        std::optional<std::string> remoteId = std::nullopt, std::optional<std::int64_t> threadId = std::nullopt)
    {
        return write([&](Connection& db) {
            Message message{.accountId = accountId,
                .threadId = threadId,
                .remoteId = remoteId.value_or("r" + std::to_string(++messageCounter)),
                .date = clock->now(),
                .isSeen = seen};
            insert(db, message);
            for (const std::int64_t mailbox : mailboxes) {
                insert(db, MessageMailbox{.messageId = *message.id, .mailboxId = mailbox});
            }
            // Has to follow the link inserts, since the counters come from them. It shares their
            // write, so message, links and counters appear together.
            MailboxCounters::recount(db, Ids(mailboxes.begin(), mailboxes.end()));
            return *message.id;
        });
    }

    // A row as another writer (the drafts code, an older run) leaves it.
    std::int64_t addRow(std::int64_t accountId, std::optional<std::int64_t> messageId, const MailAction& action,
        State state = State::pending, std::int64_t attempts = 0, std::optional<std::string> lastError = std::nullopt)
    {
        return addRawRow(accountId,
            QueueStore::encode(QueuePayload{.messageId = messageId, .action = action, .state = state}), attempts,
            std::move(lastError));
    }

    // Stores the payload text unchecked, so a test can also leave a row that QueueStore would not
    // have written. The op column is "seen" whatever action the payload holds.
    std::int64_t addRawRow(std::int64_t accountId, const std::string& payload, std::int64_t attempts = 0,
        std::optional<std::string> lastError = std::nullopt)
    {
        return write([&](Connection& db) {
            PendingOperation row{.accountId = accountId,
                .op = "seen",
                .payload = payload,
                .attempts = attempts,
                .lastError = std::move(lastError),
                .createdAt = clock->now()};
            insert(db, row);
            return *row.id;
        });
    }

    std::optional<PendingOperation> row(std::int64_t id)
    {
        return read([&](Connection& db) { return fetchByKey<PendingOperation>(db, id); });
    }

    // Sorted by id, so tests can compare rows by position.
    std::vector<PendingOperation> rows()
    {
        return read(
            [&](Connection& db) { return fetchAll<PendingOperation>(db, "SELECT * FROM pending_op ORDER BY id"); });
    }

    // An empty result has two causes: no row has this id, or the row is there but does not decode.
    // Call row() to tell them apart.
    std::optional<QueuedAction> entry(std::int64_t id)
    {
        const auto stored = row(id);
        return stored ? QueueStore::decode(*stored) : std::nullopt;
    }

    std::vector<MailAction> queuedActionsOf(std::int64_t accountId)
    {
        std::vector<MailAction> actions;
        for (const QueuedAction& queued : QueueStore(store).queuedActions(accountId)) {
            actions.push_back(queued.action);
        }
        return actions;
    }

    // Returned as a set, so comparisons do not depend on the order of the links.
    Ids links(std::int64_t messageId)
    {
        return read([&](Connection& db) {
            const auto ids = MessageStore::mailboxIds(db, messageId);
            return Ids(ids.begin(), ids.end());
        });
    }

    Counters counters(std::int64_t mailboxId)
    {
        return read([&](Connection& db) {
            // The result is dereferenced unchecked, so the mailbox must exist.
            const auto mailbox = fetchByKey<Mailbox>(db, mailboxId);
            return Counters(mailbox->unreadCount, mailbox->totalCount);
        });
    }

    // What a recount from the links would give, to compare with the stored counters.
    Counters countedFromLinks(std::int64_t mailboxId)
    {
        return read([&](Connection& db) {
            // The comparison yields 1 for an unseen message and 0 for a seen one, so its sum is
            // the unread count. One seen and one unseen message give (1, 2). SUM over no rows is
            // NULL, which COALESCE turns into 0, so an empty mailbox gives (0, 0).
            Statement statement = db.prepare("SELECT COALESCE(SUM(m.is_seen = 0), 0), COUNT(*) FROM message_mailbox mm "
                                             "JOIN message m ON m.id = mm.message_id WHERE mm.mailbox_id = ?");
            statement.bind(1, mailboxId);
            // An aggregate without GROUP BY yields exactly one row, even for an empty mailbox, so
            // there is no end of rows to handle.
            statement.step();
            return Counters(statement.columnInt64(0), statement.columnInt64(1));
        });
    }

    bool isSeen(std::int64_t messageId)
    {
        return integer("SELECT is_seen FROM message WHERE id = " + std::to_string(messageId)) != 0;
    }

    // GoogleTest builds a new fixture for each test, so generated ids start again at "r1".
    int messageCounter = 0;
};

}  // namespace corvane::testing
