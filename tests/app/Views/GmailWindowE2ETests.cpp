// A Gmail account as the application runs it: the account saved with its tokens in a private
// keyring, this build's engines (the Gmail client pointed at the loopback Gmail server), an online
// coordinator; its inbox syncs into the database and the main window's list shows it.
#include "App/AppEnvironment.h"
#include "App/AppModel.h"
#include "App/MessageList/MessageListModel.h"
#include "App/MailService.h"
#include "Auth/TokenVault.h"
#include "FakeGmailServer.h"
#include "FakeNetworkStatus.h"
#include "Ingestion/Ingestion.h"
#include "KeyringSession.h"
#include "PlainMail.h"
#include "QtEventLoop.h"
#include "Storage/AccountStore.h"
#include "Sync/ProviderEngines.h"
#include "TemporaryDirectory.h"
#include "Views/MainWindow.h"
#include "Views/MessageListView.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace corvane::testing {
namespace {

using namespace std::chrono_literals;

// Keyring and server are started once and shared by the suite, while each test gets its own data
// folder and model. A test first fills the server and the keyring, then calls startModel, and only
// then saves the account and asks for a sync.
class GmailWindowE2ETest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The application object comes first, before the keyring and the server. Teardown releases
        // those two in reverse order.
        ensureApplication();
        keyring = std::make_unique<KeyringSession>();
        server = std::make_unique<FakeGmailServer>();
    }
    static void TearDownTestSuite()
    {
        server.reset();
        keyring.reset();
    }

    void TearDown() override
    {
        // The model goes before the events it may have left behind are processed, and while the
        // shared server is still running.
        model.reset();
        processPendingEvents();
    }

    void startModel()
    {
        const StorageLocation location{folder.path() / "Corvane"};
        const auto clock = std::make_shared<SystemClock>();
        // An environment close to the real one: a database on disk, the provider engines and a
        // network that reports online. The empty QVariant stands for a setting that was never
        // stored. Transport and base address both come from the loopback server, so the Gmail
        // client talks to that instead of the public service.
        model = std::make_unique<AppModel>(AppEnvironment{
            .dataLocation = [location] { return location; },
            .openDatabase = [](const StorageLocation& at) { return AppDatabase::open(at); },
            .attachmentCache = [] { return std::nullopt; },
            .userDefault = [](const QString&) { return QVariant(); },
            .clock = clock,
            .services = {.network = std::make_shared<FakeNetworkStatus>(true),
                .buildEngine = ProviderEngines::builder({}, {},
                    GmailConnection{.oauth = OAuthProvider::google("test.apps.googleusercontent.com"),
                        .http = server->transport(),
                        .base = server->base()}),
                .secrets = nullptr,
                .clock = clock},
        });
        model->start();
        // Loading can end in a state other than ready, so the wait only looks for the end of
        // loading and the next line checks the outcome.
        ASSERT_TRUE(processEventsUntil([&] { return model->context().state().kind() != AppModel::State::Kind::loading; }));
        ASSERT_EQ(model->context().state().kind(), AppModel::State::Kind::ready);
    }

    static inline std::unique_ptr<KeyringSession> keyring;
    static inline std::unique_ptr<FakeGmailServer> server;
    // Declared before the model, so it is destroyed after it and the database folder outlasts its
    // user.
    TemporaryDirectory folder;
    std::unique_ptr<AppModel> model;
};

TEST_F(GmailWindowE2ETest, ASignedInAccountSyncsItsInboxAndTheWindowListsIt)
{
    // Three messages, of which two carry the INBOX label. "Archived" has no label and must not
    // turn up in the inbox, hence the 2 in both waits below.
    server->reset({{"messages",
        {{{"raw", plainMail("Lunch")}, {"labelIds", {"INBOX"}}}, {{"raw", plainMail("Report")}, {"labelIds", {"INBOX"}}},
            {{"raw", plainMail("Archived")}, {"labelIds", nlohmann::json::array()}}}}});
    // Tokens are filed under account kind and address, so both must equal those of the account
    // saved further down. The expiry lies an hour ahead, which keeps the access token valid for
    // the whole test.
    TokenVault(KeychainStore(MailService::keychainService))
        .save(OAuthTokens{.accessToken = "access",
                  .refreshToken = "refresh",
                  .expiresAt = std::chrono::system_clock::now() + 1h,
                  .scope = "https://www.googleapis.com/auth/gmail.modify"},
            AccountKind::gmail, "anna@example.com");
    // The server is told to accept the same access token that was just saved.
    server->acceptTokens(std::vector<std::string>{"access"});
    startModel();

    const MailStore store = *model->context().state().store();
    // The account is written straight to the store, without a sign-in. The saved copy carries the
    // new id, which the sync and the mailbox lookup need.
    const std::int64_t accountId = *AccountStore(store)
                                        .save(Account{.kind = AccountKind::gmail,
                                            .email = "anna@example.com",
                                            .displayName = "anna@example.com",
                                            .color = "teal"})
                                        .id;
    model->context().mail()->sync(accountId);
    std::optional<std::int64_t> inbox;
    ASSERT_TRUE(processEventsUntil(
        [&] {
            // The mailbox and its messages may arrive at different times, so each pass looks up
            // both. The database id found for "INBOX" is kept for the selection below.
            const auto mailboxes = Ingestion(store).mailboxIdsByRemoteId(accountId);
            if (const auto found = mailboxes.find("INBOX"); found != mailboxes.end()) {
                inbox = found->second;
            }
            return inbox && Ingestion(store).remoteIds(accountId, *inbox).size() == 2;
        },
        30s));

    // The mailbox is chosen before the window exists, so the window has to pick up a selection
    // already made.
    model->list().setSelection(MailboxSelection::mailbox(*inbox));
    MainWindow window(*model);
    window.show();
    auto* list = window.findChild<MessageListView*>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return list->rows()->rowCount() == 2; }, 10s));
    // A set, because the order of the two rows is not part of this test.
    std::set<std::string> subjects;
    for (const MessageSummary& row : list->rows()->rows()) {
        subjects.insert(row.subject);
    }
    EXPECT_EQ(subjects, (std::set<std::string>{"Lunch", "Report"}));
}

}  // namespace
}  // namespace corvane::testing
