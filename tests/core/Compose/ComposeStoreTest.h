/*
 * Seeds accounts, identities, drafts and queue rows in a test store, and reads the queue back in a
 * form that tests can compare. Drafts and queue rows are inserted directly, past DraftStore, so a
 * test can start from states that its operations would refuse or tidy up. Expected rows carry the
 * clock's time, so they match only while the clock stands where it stood at the write.
 */
#pragma once

#include "Compose/Draft.h"
#include "Compose/DraftRecords.h"
#include "Storage/AccountStore.h"
#include "Storage/MailStore.h"
#include "Storage/Records.h"
#include "StoreTest.h"
#include "Queue/QueueStore.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace corvane::testing {

// A store with helpers for accounts, identities, drafts and the queue rows drafts write.
class ComposeStoreTest : public StoreTest {
protected:
    using TimePoint = std::chrono::system_clock::time_point;

    std::int64_t addAccount(std::string email, AccountKind kind = AccountKind::imap)
    {
        return *AccountStore(store)
                    .save(Account{.kind = kind,
                        .email = std::move(email),
                        .displayName = "Åsa Berg",
                        .color = "teal",
                        .createdAt = clock->now()})
                    .id;
    }

    void addIdentity(std::int64_t accountId, std::string email, bool isDefault = false)
    {
        write([&](Connection& db) {
            Identity identity{.accountId = accountId, .email = std::move(email), .name = "Åsa", .isDefault = isDefault};
            insert(db, identity);
        });
    }

    // The insert fills in the id on this copy only. The caller's draft keeps its old id, so
    // storing an unsaved draft twice makes two rows.
    Draft storedDraft(Draft draft)
    {
        write([&](Connection& db) { insert(db, draft); });
        return draft;
    }

    // Adds the row in the given state and leaves earlier uploads of the same draft alone, so
    // pending, running and failed ones can stand side by side.
    std::int64_t queue(
        std::int64_t accountId, const MailAction& action, QueuedAction::State state = QueuedAction::State::pending)
    {
        return write([&](Connection& db) {
            PendingOperation row{.accountId = accountId,
                .op = std::string(toString(action.kind())),
                .payload = QueueStore::encode(QueuePayload{.action = action, .state = state}),
                .createdAt = clock->now()};
            insert(db, row);
            return *row.id;
        });
    }

    std::vector<PendingOperation> queueRows()
    {
        // Sorting by id gives the order of queueing, which tests rely on when they index the rows.
        return read(
            [](Connection& db) { return fetchAll<PendingOperation>(db, "SELECT * FROM pending_op ORDER BY id"); });
    }

    // A row exactly as the draft operations write it: pending, no message, no start time.
    PendingOperation draftRow(std::int64_t accountId, const MailAction& action) const
    {
        // The payload is given no state, so it takes the default one, which has to encode the same
        // as pending.
        return PendingOperation{.accountId = accountId,
            .op = std::string(toString(action.kind())),
            .payload = QueueStore::encode(QueuePayload{.action = action}),
            .attempts = 0,
            .lastError = std::nullopt,
            .createdAt = clock->now()};
    }

    // The rows without their ids, which the tests do not predict.
    std::vector<PendingOperation> queueRowsWithoutIds()
    {
        auto rows = queueRows();
        for (auto& row : rows) {
            row.id = std::nullopt;
        }
        return rows;
    }
};

}  // namespace corvane::testing
