#pragma once

#include "Database/Connection.h"
#include "Database/Statement.h"
#include "Providers/Gmail/GmailError.h"
#include "Providers/Gmail/GmailSync.h"
#include "Storage/AccountStore.h"

#include "FakeGmailServer.h"
#include "RESTClientHarness.h"
#include "StoreTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace corvane::testing {

// A Gmail account of anna@example.com in a fresh store, its engine talking to the kit's loopback
// Gmail server, which starts once for the whole program and is reset for each test. The client
// retries nothing, so an injected failure reaches the engine at once.
class GmailEngineTest : public StoreTest {
protected:
    static void SetUpTestSuite() { server = new FakeGmailServer(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        server->reset();
        accountId = *AccountStore(store)
                         .save(Account{.kind = AccountKind::gmail,
                             .email = "anna@example.com",
                             .displayName = "anna@example.com",
                             .color = "teal"})
                         .id;
    }

    GmailAPI api()
    {
        return GmailAPI(server->transport(), 0, std::nullopt, harness.tokenFunction(), harness.clock, server->base());
    }

    std::unique_ptr<GmailSync> engine(int limit = GmailSync::defaultInitialMessageLimit, int concurrency = 8)
    {
        return std::make_unique<GmailSync>(accountId, store, api(), limit, concurrency);
    }

    // A plain message; `day` orders messages by date (later days are newer).
    static std::string mail(const std::string& subject, int day = 1)
    {
        return "From: Bo Ek <bo@example.com>\r\nTo: anna@example.com\r\nSubject: " + subject + "\r\nMessage-ID: <"
            + subject + "@example.com>\r\nDate: " + std::to_string(day)
            + " Jul 2025 10:00:00 +0200\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nHello "
            + subject + "\r\n";
    }

    static nlohmann::json message(const std::string& subject, std::vector<std::string> labels = {"INBOX"}, int day = 1)
    {
        return {{"raw", mail(subject, day)}, {"labelIds", labels}};
    }

    // Seeds the server with the label Work (id "Label_1") and these messages; their ids in order.
    static std::vector<std::string> seed(const std::vector<nlohmann::json>& messages)
    {
        const nlohmann::json answer
            = server->reset({{"labels", {{{"id", "Label_1"}, {"name", "Work"}}}}, {"messages", messages}});
        std::vector<std::string> ids;
        for (const auto& reference : answer.at("messages")) {
            ids.push_back(reference.at("id").get<std::string>());
        }
        return ids;
    }

    std::set<std::string> localRemoteIds()
    {
        return strings("SELECT remote_id FROM message WHERE account_id = " + std::to_string(accountId));
    }

    // The remote ids of the mailboxes that hold the message.
    std::set<std::string> mailboxesOf(const std::string& remoteId)
    {
        return strings("SELECT mb.remote_id FROM mailbox mb JOIN message_mailbox mm ON mm.mailbox_id = mb.id "
                       "JOIN message m ON m.id = mm.message_id WHERE m.remote_id = '"
            + remoteId + "'");
    }

    std::int64_t localId(const std::string& remoteId)
    {
        return integer("SELECT id FROM message WHERE remote_id = '" + remoteId + "'");
    }

    std::set<std::string> strings(const std::string& sql)
    {
        return read([&](Connection& db) {
            std::set<std::string> values;
            Statement statement = db.prepare(sql);
            while (statement.step()) {
                values.insert(statement.columnText(0));
            }
            return values;
        });
    }

    // The ids of the messages whose metadata was fetched, in request order.
    static std::vector<std::string> metadataFetches()
    {
        std::vector<std::string> ids;
        for (const FakeServer::Request& request : server->requests()) {
            const std::string prefix = "/gmail/v1/users/me/messages/";
            if (request.method == "GET" && request.path().starts_with(prefix)
                && request.query().find("format=metadata") != std::string::npos) {
                ids.push_back(request.path().substr(prefix.size()));
            }
        }
        return ids;
    }

    static std::vector<FakeServer::Request> requestsTo(const std::string& method, const std::string& pathPart)
    {
        std::vector<FakeServer::Request> found;
        for (FakeServer::Request& request : server->requests()) {
            if (request.method == method && request.path().find(pathPart) != std::string::npos) {
                found.push_back(std::move(request));
            }
        }
        return found;
    }

    std::optional<std::string> problem()
    {
        const auto values
            = strings("SELECT value_json FROM setting WHERE key = 'account." + std::to_string(accountId) + ".problem'");
        return values.empty() ? std::nullopt : std::optional<std::string>(*values.begin());
    }

    static inline FakeGmailServer* server = nullptr;
    RESTClientHarness harness;
    std::int64_t accountId = 0;
};

}  // namespace corvane::testing
