#include "App/MailService.h"
#include "CoreModel/AccountProblem.h"
#include "DovecotServer.h"
#include "FakeNetworkStatus.h"
#include "KeyringSession.h"
#include "Providers/AccountSyncEngine.h"
#include "Providers/IMAP/IMAPAccounts.h"
#include "Providers/IMAP/IMAPSync.h"
#include "Providers/MailServerError.h"
#include "QtEventLoop.h"
#include "Security/KeychainStore.h"
#include "Storage/AppDatabase.h"
#include "Storage/Connection.h"
#include "Storage/StorageLocation.h"
#include "Sync/Ingestion/Ingestion.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace corvane {
namespace {

std::string message(const std::string& subject)
{
    return "From: Sender <sender@example.org>\r\nTo: anna@example.org\r\nSubject: " + subject
        + "\r\nDate: Tue, 4 Mar 2025 10:00:00 +0100\r\nMessage-ID: <" + subject + "@example.org>\r\n\r\nHello from "
        + subject + ".\r\n";
}

// The mail service as the application builds it (this build's engines, the Secret Service), with
// only the test CA added to the IMAP clients' trust, against a private Dovecot and keyring.
class MailServiceE2ETest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testing::ensureApplication();
        keyring = new testing::KeyringSession();
        server = new testing::DovecotServer();
        server->save("INBOX", message("Första"));
        server->save("INBOX", message("Andra"));
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
        delete keyring;
        keyring = nullptr;
    }

    void SetUp() override
    {
        NetworkIMAPClient::Options imap;
        imap.trustRootFile = server->caFile();
        service = std::make_unique<MailService>(store,
            MailService::Services{.network = std::make_shared<testing::FakeNetworkStatus>(),
                .buildEngine = ProviderEngines::builder(imap),
                .secrets = nullptr,
                .clock = std::make_shared<SystemClock>()});
    }

    // Saved as account setup saves it: the password under the account's keychain name.
    Account addAccount(const std::string& password)
    {
        const IMAPAccounts::Settings settings{.email = "Anna@Example.org",
            .displayName = "Anna Berg",
            .kind = AccountKind::imap,
            .imap = {"localhost", server->implicitTLSPort(), ServerSecurity::tls},
            // Never contacted by a sync.
            .smtp = {"localhost", 465, ServerSecurity::tls},
            .username = server->user()};
        return IMAPAccounts::save(settings, password, store, keychain, "teal");
    }

    std::vector<std::string> inboxSubjects(std::int64_t accountId)
    {
        return store.database()->reader().read([&](Connection& db) {
            Statement statement
                = db.prepare("SELECT m.subject FROM message m JOIN message_mailbox mm ON mm.message_id = m.id "
                             "JOIN mailbox b ON b.id = mm.mailbox_id WHERE m.account_id = ? AND b.role = 'inbox' ORDER "
                             "BY m.subject");
            statement.bindAll(accountId);
            std::vector<std::string> subjects;
            while (statement.step()) {
                subjects.push_back(statement.columnText(0));
            }
            return subjects;
        });
    }

    static testing::KeyringSession* keyring;
    static testing::DovecotServer* server;

    testing::TemporaryDirectory folder;
    MailStore store{AppDatabase::open(StorageLocation{folder.path()}), BlobStore(folder.path() / "blobs")};
    const KeychainStore keychain{MailService::keychainService};
    std::unique_ptr<MailService> service;
};

testing::KeyringSession* MailServiceE2ETest::keyring = nullptr;
testing::DovecotServer* MailServiceE2ETest::server = nullptr;

TEST_F(MailServiceE2ETest, TheAccountsEngineSyncsTheInboxIntoTheStore)
{
    const Account account = addAccount(server->password());
    const std::shared_ptr<AccountSyncEngine> engine = service->resolveEngine(*account.id);
    ASSERT_TRUE(engine);
    EXPECT_NE(dynamic_cast<IMAPSync*>(engine.get()), nullptr);
    EXPECT_EQ(engine->accountId(), *account.id);

    engine->sync({});
    EXPECT_EQ(inboxSubjects(*account.id), (std::vector<std::string>{"Andra", "Första"}));
    EXPECT_EQ(service->resolveEngine(*account.id), engine);
    dynamic_cast<IMAPSync&>(*engine).disconnect();
}

TEST_F(MailServiceE2ETest, ThePasswordIsReadFromTheKeychainAtEachConnect)
{
    const Account account = addAccount("not the password");
    const std::shared_ptr<AccountSyncEngine> engine = service->resolveEngine(*account.id);
    ASSERT_TRUE(engine);

    try {
        engine->sync({});
        FAIL() << "logged in with the wrong password";
    } catch (const MailServerError& error) {
        EXPECT_EQ(error, MailServerError::wrongPassword());
    }
    EXPECT_EQ(Ingestion(store).problem(*account.id), AccountProblem::passwordRejected);
    EXPECT_TRUE(inboxSubjects(*account.id).empty());

    // The user corrects the password; the same engine logs in with it on its next connect.
    keychain.set(server->password(), IMAPAccounts::passwordKey(account.kind, account.email));
    engine->sync({});
    EXPECT_EQ(inboxSubjects(*account.id), (std::vector<std::string>{"Andra", "Första"}));
    EXPECT_EQ(Ingestion(store).problem(*account.id), std::nullopt);
    dynamic_cast<IMAPSync&>(*engine).disconnect();
}

}  // namespace
}  // namespace corvane
