// Gmail and Microsoft sign-in from the window, end to end: the add-account menu starts it, the
// test's browser follows the authorisation URL at the loopback authorisation server, the redirect
// reaches the program's loopback listener, the tokens go to a private keyring and the account
// syncs from the loopback Gmail or Graph server.
#include "App/AppEnvironment.h"
#include "App/AppModel.h"
#include "App/MailService.h"
#include "FakeAuthorizationServer.h"
#include "FakeGmailServer.h"
#include "FakeGraphServer.h"
#include "FakeNetworkStatus.h"
#include "Ingestion/Ingestion.h"
#include "KeyringSession.h"
#include "PlainMail.h"
#include "QtEventLoop.h"
#include "Storage/AccountStore.h"
#include "Sync/ProviderEngines.h"
#include "TemporaryDirectory.h"
#include "Views/Accounts/ReauthBanner.h"
#include "Views/Accounts/ReconnectButton.h"
#include "Views/MainWindow.h"
#include "Views/SidebarView.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

using namespace std::chrono_literals;

// The client ids go to the authorisation servers in SetUpTestSuite. The program under test takes
// its sign-in settings from those servers' google() and microsoft(), not from these constants.
constexpr const char* googleClient = "test.apps.googleusercontent.com";
constexpr const char* microsoftClient = "4fd3a3f1-1111-4000-8000-00000000c1d0";

// Reads the file byte for byte: binary mode changes nothing, and a NUL does not end the read, so a
// search for a token covers binary database pages as well as text. A file that cannot be opened
// gives an empty string.
std::string contents(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class OAuthSignInE2ETest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Qt widgets cannot exist without an application object, so this runs before any test
        // builds a window.
        ensureApplication();
        keyring = std::make_unique<KeyringSession>();
        google = std::make_unique<FakeAuthorizationServer>(googleClient);
        microsoft = std::make_unique<FakeAuthorizationServer>(microsoftClient);
        gmail = std::make_unique<FakeGmailServer>();
        graph = std::make_unique<FakeGraphServer>();
    }
    static void TearDownTestSuite()
    {
        // Released in the reverse order of creation. As static members they would otherwise live
        // until the process exits, past the suite's last test.
        graph.reset();
        gmail.reset();
        microsoft.reset();
        google.reset();
        keyring.reset();
    }

    void SetUp() override
    {
        // The servers outlive each test, so a forged state or an error set by an earlier test is
        // taken back here, before the model starts.
        google->answerNormally();
        microsoft->answerNormally();
        // Two Gmail messages labelled INBOX and one Graph message: these are the counts the tests
        // pass to synced(), 2 and 1, and must change together with them.
        gmail->reset({{"messages",
            {{{"raw", plainMail("Lunch")}, {"labelIds", {"INBOX"}}},
                {{"raw", plainMail("Report")}, {"labelIds", {"INBOX"}}}}}});
        graph->reset({{"messages", {{{"subject", "Welcome to Graph"}, {"from", {{"address", "bo@example.org"}}}}}}});
        startModel();
    }

    void TearDown() override
    {
        // The window was built on a reference to the model, so it goes first. The keyring session
        // is shared by the suite; a token left in it would be found by the next test, which looks
        // up the same address.
        window.reset();
        model.reset();
        processPendingEvents();
        secretTool("clear service app.corvane.Corvane");
    }

    HTTPTransport transport()
    {
        return FakeServer::transport({google.get(), microsoft.get(), gmail.get(), graph.get()}, folder.path());
    }

    void startModel()
    {
        // expectTokenOnlyInKeyring searches this same subdirectory, so the name must stay the same
        // in both places.
        const StorageLocation location{folder.path() / "Corvane"};
        const auto clock = std::make_shared<SystemClock>();
        const HTTPTransport http = transport();
        // The sync engines and the sign-in share one transport and the same server addresses. No
        // secrets object is passed in; the tests look for the tokens in the suite's keyring
        // session. The sign-in timeout of 4 s has to stay well below the 20 s that the
        // forged-state test waits for the sign-in to end.
        model
            = std::make_unique<AppModel>(
                AppEnvironment{
                    .dataLocation = [location] { return location; },
                    .openDatabase = [](const StorageLocation& at) { return AppDatabase::open(at); },
                    .attachmentCache = [] { return std::nullopt; },
                    .userDefault = [](const QString&) { return QVariant(); },
                    .clock = clock,
                    .services = {.network = std::make_shared<FakeNetworkStatus>(true),
                        .buildEngine = ProviderEngines::builder({}, {},
                            GmailConnection{.oauth = google->google(), .http = http, .base = gmail->base()},
                            {.oauth = microsoft->microsoft(), .http = http, .base = graph->base(), .clock = clock}),
                        .secrets = nullptr,
                        .clock = clock,
                        .signIn = {.google = {.oauth = google->google(), .apiBase = gmail->base()},
                            .microsoft = {.oauth = microsoft->microsoft(), .apiBase = graph->base()},
                            .http = http,
                            .timeout = 4s},
                        // The browser: the sign-in page answers at once with its redirect.
                        .openBrowser =
                            [this](const std::string& url) {
                                // rfind with start position 0 can match only at the beginning, so
                                // this is a prefix test: a URL under the Google server's address
                                // goes there, any other to the Microsoft server.
                                const FakeAuthorizationServer& server
                                    = url.rfind(google->url("/"), 0) == 0 ? *google : *microsoft;
                                pages.push_back(server.browse(url));
                            }},
                });
        model->start();
        // Waiting for the end of loading, not for ready, lets a failed start end the wait at once;
        // the next assertion then reports the state reached.
        ASSERT_TRUE(
            processEventsUntil([&] { return model->context().state().kind() != AppModel::State::Kind::loading; }));
        ASSERT_EQ(model->context().state().kind(), AppModel::State::Kind::ready);
        // The tests read accounts, mailboxes and problems through this store, beside the running
        // model.
        store = *model->context().state().store();
        window = std::make_unique<MainWindow>(*model);
        window->show();
    }

    // Finds the entry by its translated text, so `key` is the translation id and the match does
    // not depend on the language loaded. Triggering the action runs it without opening the menu.
    // An id that matches no entry fails the test.
    void chooseInAddAccountMenu(const char* key)
    {
        auto* menu = window->sidebar()->findChild<QMenu*>(QStringLiteral("addAccountMenu"));
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            if (action->text() == qtTrId(key)) {
                ASSERT_TRUE(action->isEnabled());
                action->trigger();
                return;
            }
        }
        FAIL() << "no menu entry " << key;
    }

    // Both providers sign in the same address, so the kind alone tells the two accounts apart.
    // Empty until the sign-in has stored the account.
    std::optional<Account> account(AccountKind kind) { return Ingestion(*store).account(kind, "anna@example.com"); }

    // The account is in the sidebar and its inbox holds `count` messages.
    bool synced(AccountKind kind, std::size_t count)
    {
        // A missing account is normal early in a sign-in: processEventsUntil calls this again and
        // again until it answers true.
        const auto found = account(kind);
        if (!found) {
            return false;
        }
        bool shown = false;
        for (const AccountTree& tree : model->sidebar().accountTrees()) {
            shown = shown || tree.account.id == found->id;
        }
        // One mailbox with exactly `count` messages is enough. With a count of 2, a mailbox
        // holding one message so far gives false and the polling goes on.
        for (const auto& [remoteId, mailbox] : Ingestion(*store).mailboxIdsByRemoteId(*found->id)) {
            if (Ingestion(*store).remoteIds(*found->id, mailbox).size() == count && shown) {
                return true;
            }
        }
        return false;
    }

    // The refresh token is in the keyring and nowhere in the database's files.
    void expectTokenOnlyInKeyring(AccountKind kind, const FakeAuthorizationServer& server)
    {
        // The last token issued belongs to the latest sign-in, which matters after a second grant.
        // The check for empty must come first, since back() needs an element.
        const std::vector<std::string> issued = server.refreshTokens();
        ASSERT_FALSE(issued.empty());
        const std::string refresh = issued.back();
        const std::string item = secretTool(std::string("lookup service app.corvane.Corvane account oauth.")
            + (kind == AccountKind::gmail ? "gmail" : "graph") + ".anna@example.com");
        EXPECT_NE(item.find(refresh), std::string::npos);
        // Queued store work has to finish first, or a write still to come would be missed when the
        // files are read.
        model->context().mail()->waitForStoreWork();
        for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "Corvane")) {
            EXPECT_EQ(contents(entry.path()).find(refresh), std::string::npos) << entry.path();
        }
    }

    static inline std::unique_ptr<KeyringSession> keyring;
    static inline std::unique_ptr<FakeAuthorizationServer> google;
    static inline std::unique_ptr<FakeAuthorizationServer> microsoft;
    static inline std::unique_ptr<FakeGmailServer> gmail;
    static inline std::unique_ptr<FakeGraphServer> graph;
    // Declared before the store: members are destroyed in reverse order, so the directory goes
    // after the store, which TearDown does not release.
    TemporaryDirectory folder;
    std::unique_ptr<AppModel> model;
    std::optional<MailStore> store;
    std::unique_ptr<MainWindow> window;
    // The listener's answer to each redirect the browser followed.
    std::vector<std::optional<int>> pages;
};

TEST_F(OAuthSignInE2ETest, GmailFromTheAddAccountMenuSyncsWithItsTokensInTheKeyring)
{
    chooseInAddAccountMenu("sidebar.addGmail");
    // Holds right after the trigger, before any event is processed: the sign-in is marked as
    // running synchronously.
    EXPECT_TRUE(model->context().mail()->isAddingAccount());
    ASSERT_TRUE(processEventsUntil([&] { return synced(AccountKind::gmail, 2); }, 30s));
    // Exactly one entry: the browser was opened once and the listener accepted its redirect.
    EXPECT_EQ(pages, (std::vector<std::optional<int>>{200}));
    EXPECT_FALSE(model->context().mail()->isAddingAccount());
    expectTokenOnlyInKeyring(AccountKind::gmail, *google);
}

TEST_F(OAuthSignInE2ETest, MicrosoftFromTheAddAccountMenuSyncsWithItsTokensInTheKeyring)
{
    chooseInAddAccountMenu("sidebar.addMicrosoft");
    ASSERT_TRUE(processEventsUntil([&] { return synced(AccountKind::graph, 1); }, 30s));
    EXPECT_EQ(pages, (std::vector<std::optional<int>>{200}));
    EXPECT_FALSE(model->context().mail()->isAddingAccount());
    expectTokenOnlyInKeyring(AccountKind::graph, *microsoft);
}

TEST_F(OAuthSignInE2ETest, SigningInAgainAfterTheGrantWasRevokedClearsTheProblem)
{
    chooseInAddAccountMenu("sidebar.addGmail");
    ASSERT_TRUE(processEventsUntil([&] { return synced(AccountKind::gmail, 2); }, 30s));
    const Account anna = *account(AccountKind::gmail);

    // The user withdraws the grant: the access token stops working and the refresh is refused.
    google->revoke(google->refreshTokens().back());
    // The list is read after the revocation, so it reflects the withdrawn grant. The sync that
    // follows makes the program use its old token now.
    gmail->acceptTokens(google->accessTokens());
    model->context().mail()->sync(*anna.id);
    ReauthBanner* banner = nullptr;
    // The banner does not exist until the refused sync is recorded, so it is looked up afresh on
    // each poll.
    ASSERT_TRUE(processEventsUntil(
        [&] {
            banner = window->sidebar()->findChild<ReauthBanner*>();
            return banner != nullptr;
        },
        30s));
    EXPECT_EQ(Ingestion(*store).problem(*anna.id), AccountProblem::reauthRequired);

    // The next grant's access token is issued after the list above was taken, so the list must be
    // lifted before the click or Gmail would refuse the new token too.
    gmail->acceptTokens(std::nullopt);
    // Counted before the click, because the server may already hold tokens from earlier sign-ins;
    // one more than this means exactly one new grant.
    const std::size_t grants = google->refreshTokens().size();
    ASSERT_TRUE(banner->button()->isEnabled());
    banner->button()->click();
    ASSERT_TRUE(processEventsUntil([&] { return !Ingestion(*store).problem(*anna.id).has_value(); }, 30s));
    // A separate wait, since the problem may be cleared before the sign-in is marked as finished.
    ASSERT_TRUE(processEventsUntil([&] { return !model->context().mail()->isAddingAccount(); }, 10s));
    const Account again = *account(AccountKind::gmail);
    // The same id and colour show that the existing account was renewed and no second one was
    // added.
    EXPECT_EQ(again.id, anna.id);
    EXPECT_EQ(again.color, anna.color);
    EXPECT_EQ(google->refreshTokens().size(), grants + 1);
    expectTokenOnlyInKeyring(AccountKind::gmail, *google);
}

TEST_F(OAuthSignInE2ETest, ARedirectWithAnotherStateStoresNothingAndTheSignInEnds)
{
    google->answerState("forged");
    chooseInAddAccountMenu("sidebar.addGmail");
    // The listener refuses the redirect and waits on until the sign-in times out.
    ASSERT_TRUE(processEventsUntil([&] { return !model->context().mail()->isAddingAccount(); }, 20s));
    EXPECT_EQ(pages, (std::vector<std::optional<int>>{400}));
    EXPECT_FALSE(account(AccountKind::gmail).has_value());
    EXPECT_EQ(secretTool("lookup service app.corvane.Corvane account oauth.gmail.anna@example.com"), "");
    // Gmail was not asked for anything, so the sign-in stopped before it used the provider's API.
    EXPECT_TRUE(gmail->requests().empty());
}

TEST_F(OAuthSignInE2ETest, ARefusalInTheBrowserEndsSilently)
{
    // access_denied is the standard OAuth error for a user who declines.
    google->answerError("access_denied");
    chooseInAddAccountMenu("sidebar.addGmail");
    ASSERT_TRUE(processEventsUntil([&] { return !model->context().mail()->isAddingAccount(); }, 20s));
    EXPECT_FALSE(account(AccountKind::gmail).has_value());
    // Lets a message box that was queued appear before the check that there is none.
    processPendingEvents();
    EXPECT_EQ(window->findChild<QMessageBox*>(QStringLiteral("signInError")), nullptr);
}

}  // namespace
}  // namespace corvane::testing
