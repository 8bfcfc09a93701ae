// A Microsoft account end to end: saved with its tokens, synced by the application's own engine
// wiring against the loopback Graph server, and shown in the main window's message list.
#include "App/AppModel.h"
#include "App/MessageList/MessageListModel.h"
#include "Auth/TokenVault.h"
#include "Ingestion/Ingestion.h"
#include "Security/KeychainStore.h"
#include "Views/MainWindow.h"
#include "Views/MessageListView.h"

#include "FakeGraphServer.h"
#include "QtEventLoop.h"
#include "StartedModel.h"

#include <QTest>

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

using namespace std::chrono_literals;

// Adds a loopback Graph server to the started model. The server is filled before the model starts,
// so the first sync already finds the message.
class GraphAccountE2ETest : public StartedModel {
protected:
    void SetUp() override
    {
        server.reset({{"messages", {{{"subject", "Welcome to Graph"}, {"from", {{"address", "bo@example.org"}}}}}}});
        // An ASSERT inside startModel leaves only that function, so this wrapper is needed to stop
        // SetUp as well. The engine gets the fixture's clock, the same one that the token expiry
        // is computed from.
        ASSERT_NO_FATAL_FAILURE(
            startModel({.buildEngine = ProviderEngines::builder({}, {}, {},
                            {.oauth = OAuthProvider::microsoft("00000000-0000-4000-8000-000000000001"),
                                .http = server.transport(),
                                .base = server.base(),
                                .clock = clock}),
                .dataFolder = "data/Corvane",
                .online = true}));
    }

    void TearDown() override
    {
        // The window refers to the model and so must be gone before the base class tears down.
        window.reset();
        StartedModel::TearDown();
    }

    FakeGraphServer server;
    std::unique_ptr<MainWindow> window;
};

TEST_F(GraphAccountE2ETest, ASavedAccountWithTokensSyncsItsInboxIntoTheWindow)
{
    // The tokens are saved before the account, under the same kind and address, so the sync
    // started below can find them. An expiry a year ahead of the fixture's clock means that no
    // refresh is due.
    TokenVault(KeychainStore(MailService::keychainService, secrets))
        .save(OAuthTokens{.accessToken = "access",
                  .refreshToken = "refresh",
                  .expiresAt = clock->now() + std::chrono::hours(24 * 365),
                  .scope = "Mail.ReadWrite Mail.Send"},
            AccountKind::graph, "anna@example.com");
    const std::int64_t account = addAccount("anna@example.com", AccountKind::graph);
    model->context().mail()->sync(account);

    std::optional<Mailbox> inbox;
    ASSERT_TRUE(processEventsUntil(
        [&] {
            // Read again on each pass. The inbox alone is not enough: the account's sync state
            // must be recorded too before the requests are examined.
            inbox = Ingestion(*store).mailbox(account, MailboxRole::inbox);
            return inbox && Ingestion(*store).accountSyncState(account).has_value();
        },
        30s));
    // Each request so far must carry the saved access token; one sent without it, or with a
    // different token, fails here with its request line.
    for (const FakeServer::Request& request : server.requests()) {
        ASSERT_EQ(request.header("Authorization"), "Bearer access") << request.requestLine;
    }

    window = std::make_unique<MainWindow>(*model);
    window->show();
    settle();
    // The id is set because this mailbox was read from the store. The list then loads its row by
    // itself, hence the wait for a count of 1.
    model->list().setSelection(MailboxSelection::mailbox(*inbox->id));
    auto* shown = window->findChild<MessageListView*>(QStringLiteral("messageList"));
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return shown->rows()->rowCount() == 1; }, 10s));
    EXPECT_EQ(shown->rows()->rows().front().subject, "Welcome to Graph");
}

}  // namespace
}  // namespace corvane::testing
