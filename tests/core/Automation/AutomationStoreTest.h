#pragma once

#include "CoreModel/Identity.h"
#include "QueueStoreTest.h"

#include <functional>
#include <string>
#include <vector>

namespace corvane::testing {

// The queue's store fixture with mail that has senders, recipients and headers, and the counters
// a full recount would give, screener-held mail left out of the unread count.
class AutomationStoreTest : public QueueStoreTest {
protected:
    // Unread and linked to nothing else unless `adjust` says so; counted through the counters'
    // ledger, so that the automation's own counter changes are added to known counters.
    std::int64_t addMail(std::int64_t accountId, const std::vector<std::int64_t>& mailboxes,
        const std::function<void(Message&)>& adjust = {})
    {
        return store.database()->countedWrite([&](Connection& db, MailboxCounters::Changes& counters) {
            Message message{.accountId = accountId,
                .remoteId = "r" + std::to_string(++messageCounter),
                .subject = "Subject " + std::to_string(messageCounter),
                .fromAddr = "sender@example.org",
                .date = clock->now()};
            if (adjust) {
                adjust(message);
            }
            insert(db, message);
            for (const std::int64_t mailbox : mailboxes) {
                insert(db, MessageMailbox{.messageId = *message.id, .mailboxId = mailbox});
                counters.linked(mailbox, !message.isSeen);
            }
            return *message.id;
        });
    }

    std::int64_t addMailFrom(std::int64_t accountId, std::int64_t mailbox, const std::string& from)
    {
        return addMail(accountId, {mailbox}, [&](Message& message) { message.fromAddr = from; });
    }

    void addIdentity(std::int64_t accountId, const std::string& email)
    {
        write([&](Connection& db) {
            Identity identity{.accountId = accountId, .email = email};
            insert(db, identity);
        });
    }

    void sql(const std::string& statement)
    {
        write([&](Connection& db) { db.execute(statement); });
    }

    std::optional<std::string> text(const std::string& query)
    {
        return read([&](Connection& db) -> std::optional<std::string> {
            Statement statement = db.prepare(query);
            return statement.step() ? statement.optionalText(0) : std::nullopt;
        });
    }

    std::optional<std::string> screenerState(std::int64_t messageId)
    {
        return text("SELECT screener_state FROM message WHERE id = " + std::to_string(messageId));
    }

    // What a recount gives: unseen mail that the screener does not hold, and all linked mail.
    Counters recounted(std::int64_t mailboxId)
    {
        return read([&](Connection& db) {
            Statement statement = db.prepare(
                "SELECT COALESCE(SUM(m.is_seen = 0 AND m.screener_state IS NOT 'pending'), 0), COUNT(*) "
                "FROM message_mailbox mm JOIN message m ON m.id = mm.message_id WHERE mm.mailbox_id = ?");
            statement.bind(1, mailboxId);
            statement.step();
            return Counters(statement.columnInt64(0), statement.columnInt64(1));
        });
    }

    void expectCountersAsRecounted(const std::vector<std::int64_t>& mailboxes)
    {
        for (const std::int64_t mailbox : mailboxes) {
            SCOPED_TRACE("mailbox " + std::to_string(mailbox));
            EXPECT_EQ(counters(mailbox), recounted(mailbox));
        }
    }
};

}  // namespace corvane::testing
