#pragma once

#include "Database/Connection.h"
#include "Database/RecordMapping.h"
#include "Ingestion/Ingestion.h"
#include "Providers/Graph/GraphError.h"
#include "Providers/Graph/GraphSync.h"
#include "Storage/AccountStore.h"
#include "Storage/MessageStore.h"
#include "Storage/Records.h"

#include "FakeGraphServer.h"
#include "RESTClientHarness.h"
#include "StoreTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace corvane::testing {

// A Microsoft account in a fresh store and its engine against the kit's loopback Graph server,
// which starts once per program and is reset for every test.
class GraphSyncTest : public StoreTest {
protected:
    static void SetUpTestSuite() { server = new FakeGraphServer(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        server->reset();
        accountId = *AccountStore(store)
                         .save(Account{.kind = AccountKind::graph,
                             .email = "anna@example.com",
                             .displayName = "anna@example.com",
                             .color = "blue",
                             .createdAt = clock->now()})
                         .id;
    }

    // No resends, so an injected failure reaches the engine at once.
    GraphAPI api(int maxRetries = 0)
    {
        return GraphAPI(
            server->transport(), maxRetries, std::nullopt, harness.tokenFunction(), harness.clock, server->base());
    }
    GraphSync engine() { return GraphSync(accountId, store, api()); }

    std::int64_t mailboxId(const std::string& remoteId) const
    {
        const auto ids = Ingestion(store).mailboxIdsByRemoteId(accountId);
        const auto found = ids.find(remoteId);
        EXPECT_NE(found, ids.end()) << remoteId;
        return found == ids.end() ? 0 : found->second;
    }

    Mailbox mailbox(const std::string& remoteId)
    {
        const std::int64_t id = mailboxId(remoteId);
        return read([&](Connection& db) { return *fetchByKey<Mailbox>(db, id); });
    }

    bool hasMailbox(const std::string& remoteId) const
    {
        return Ingestion(store).mailboxIdsByRemoteId(accountId).contains(remoteId);
    }

    // The local id of the message with that Graph id; nothing when none is stored.
    std::optional<std::int64_t> localId(const std::string& remoteId)
    {
        return read([&](Connection& db) -> std::optional<std::int64_t> {
            Statement statement = db.prepare("SELECT id FROM message WHERE account_id = ? AND remote_id = ?");
            statement.bindAll(accountId, remoteId);
            return statement.step() ? std::optional(statement.columnInt64(0)) : std::nullopt;
        });
    }

    // The remote ids of the mailboxes that hold the message, sorted.
    std::vector<std::string> placement(std::int64_t messageId)
    {
        return read([&](Connection& db) {
            Statement statement = db.prepare("SELECT b.remote_id FROM message_mailbox mm JOIN mailbox b "
                                             "ON b.id = mm.mailbox_id WHERE mm.message_id = ? ORDER BY b.remote_id");
            statement.bind(1, messageId);
            std::vector<std::string> ids;
            while (statement.step()) {
                ids.push_back(statement.columnText(0));
            }
            return ids;
        });
    }

    // The requests' lines whose path holds `part`.
    std::vector<std::string> requestsTo(const std::string& part) const
    {
        std::vector<std::string> lines;
        for (const FakeServer::Request& request : server->requests()) {
            if (request.path().find(part) != std::string::npos) {
                lines.push_back(request.method + " " + request.path());
            }
        }
        return lines;
    }

    static inline FakeGraphServer* server = nullptr;
    RESTClientHarness harness;
    std::int64_t accountId = 0;
};

}  // namespace corvane::testing
