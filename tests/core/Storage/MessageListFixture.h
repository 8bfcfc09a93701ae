/*
 * Gives store tests a fixed time and short calls for filling the store and reading lists back.
 * Accounts come first, then mailboxes, then messages, since the later calls need the ids that the
 * earlier ones return. A message is built in memory for a test to alter and saved in a second
 * step, or both at once through addMessage. Lists are read under the same fixed time that dates
 * the messages, and ids reduces the rows so that a test can compare their order.
 */
#pragma once

#include "Coding/StoredForms.h"
#include "Storage/AccountStore.h"
#include "Storage/MailStore.h"
#include "Storage/MessageListStore.h"
#include "Storage/MessageStore.h"
#include "StoreTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::testing {

// A fresh in-memory store with helpers that write rows the way ingestion and automation do.
class MessageListFixture : public StoreTest {
protected:
    using Ids = std::vector<std::int64_t>;
    using TimePoint = std::chrono::system_clock::time_point;

    // Noon on 10 March 2025. Message dates and the time passed to the list both derive from it, so
    // windows counted in days give the same result whenever the tests run.
    static inline const TimePoint now
        = std::chrono::sys_days{std::chrono::year{2025} / 3 / 10} + std::chrono::hours{12};

    std::int64_t addAccount(
        const std::string& email, AccountStatus status = AccountStatus::active, const std::string& displayName = "Work")
    {
        return *AccountStore(store)
                    .save(Account{.email = email,
                        .displayName = displayName,
                        .color = "teal",
                        .status = status,
                        .createdAt = now})
                    .id;
    }

    std::int64_t addMailbox(std::int64_t accountId, const std::string& path, MailboxRole role = MailboxRole::custom)
    {
        return *AccountStore(store).save(Mailbox(std::nullopt, accountId, "remote-" + path, path, path, role)).id;
    }

    // Dated hoursAgo before now, so a larger number is an older message.
    Message message(std::int64_t accountId, int hoursAgo)
    {
        // Designated members are initialised in order, so the increment in remoteId comes first
        // and the members after it reuse the new number: the first message gets r1 and Subject 1.
        return Message{.accountId = accountId,
            .remoteId = "r" + std::to_string(++remoteCounter),
            .messageIdHeader = "<m" + std::to_string(remoteCounter) + "@example.org>",
            .subject = "Subject " + std::to_string(remoteCounter),
            .fromName = "Sender",
            .fromAddr = "sender@example.org",
            .date = now - std::chrono::hours{hoursAgo}};
    }

    std::int64_t add(Message message, const Ids& mailboxes)
    {
        return *MessageStore(store).save(std::move(message), mailboxes, {}).id;
    }

    std::int64_t addMessage(std::int64_t accountId, const Ids& mailboxes, int hoursAgo)
    {
        return add(message(accountId, hoursAgo), mailboxes);
    }

    void sql(const std::string& statement)
    {
        write([&](Connection& db) { db.execute(statement); });
    }

    static std::string stored(TimePoint time) { return StoredForms::formatDate(time); }

    std::vector<MessageSummary> list(const MailboxSelection& selection, std::int64_t limit = 500)
    {
        return read([&](Connection& db) { return MessageListStore::messageSummaries(db, selection, limit, now); });
    }

    static Ids ids(const std::vector<MessageSummary>& summaries)
    {
        Ids result;
        for (const MessageSummary& summary : summaries) {
            result.push_back(summary.id);
        }
        return result;
    }

    int remoteCounter = 0;
};

}  // namespace corvane::testing
