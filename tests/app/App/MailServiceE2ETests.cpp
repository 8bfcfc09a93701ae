#include "App/MailService.h"
#include "CoreModel/AccountProblem.h"
#include "FakeNetworkStatus.h"
#include "MailServers.h"
#include "Providers/AccountSyncEngine.h"
#include "Providers/IMAP/IMAPAccounts.h"
#include "Providers/IMAP/IMAPSync.h"
#include "Providers/IMAP/NetworkSMTPClient.h"
#include "Providers/MailServerError.h"
#include "QtEventLoop.h"
#include "Security/KeychainStore.h"
#include "Storage/AppDatabase.h"
#include "Database/Connection.h"
#include "Storage/StorageLocation.h"
#include "Ingestion/Ingestion.h"
#include "TemporaryDirectory.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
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
        servers = std::make_unique<testing::MailServers>(testing::MailServers::Keyring::privateSession);
        servers->dovecot().save("INBOX", message("Första"));
        servers->dovecot().save("INBOX", message("Andra"));
    }
    static void TearDownTestSuite() { servers.reset(); }

    void SetUp() override
    {
        NetworkIMAPClient::Options imap;
        imap.trustRootFile = servers->dovecot().caFile();
        NetworkSMTPClient::Options smtp;
        smtp.trustRootFile = servers->dovecot().caFile();
        service = std::make_unique<MailService>(store,
            MailService::Services{.network = std::make_shared<testing::FakeNetworkStatus>(),
                .buildEngine = ProviderEngines::builder(imap),
                .secrets = nullptr,
                .clock = std::make_shared<SystemClock>(),
                .verifyIMAP = imap,
                .verifySMTP = smtp});
    }

    static IMAPAccounts::Settings settings(const std::string& email) { return servers->accountSettings(email); }

    // Adds through the service and waits for its answer; the flag is up until the answer.
    AsyncResult<Account> add(const IMAPAccounts::Settings& values, const std::string& password)
    {
        std::optional<AsyncResult<Account>> result;
        service->addIMAPAccount(
            values, password, nullptr, [&](AsyncResult<Account> answer) { result.emplace(std::move(answer)); });
        EXPECT_TRUE(service->isAddingAccount());
        EXPECT_TRUE(testing::processEventsUntil([&] { return result.has_value(); }, std::chrono::seconds(30)));
        EXPECT_FALSE(service->isAddingAccount());
        return result ? *result : AsyncResult<Account>::failure(nullptr);
    }

    std::int64_t count(const std::string& sql)
    {
        return store.database()->reader().read([&](Connection& db) {
            Statement statement = db.prepare(sql);
            statement.step();
            return statement.columnInt64(0);
        });
    }

    // Saved as account setup saves it: the password under the account's keychain name.
    Account addAccount(const std::string& password)
    {
        const IMAPAccounts::Settings settings{.email = "Anna@Example.org",
            .displayName = "Anna Berg",
            .kind = AccountKind::imap,
            .imap = {"localhost", servers->dovecot().implicitTLSPort(), ServerSecurity::tls},
            // Never contacted by a sync.
            .smtp = {"localhost", 465, ServerSecurity::tls},
            .username = servers->dovecot().user()};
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

    static inline std::unique_ptr<testing::MailServers> servers;

    testing::TemporaryDirectory folder;
    MailStore store{AppDatabase::open(StorageLocation{folder.path()}), BlobStore(folder.path() / "blobs")};
    const KeychainStore keychain{MailService::keychainService};
    std::unique_ptr<MailService> service;
};

TEST_F(MailServiceE2ETest, TheAccountsEngineSyncsTheInboxIntoTheStore)
{
    const Account account = addAccount(servers->dovecot().password());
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
    keychain.set(servers->dovecot().password(), IMAPAccounts::passwordKey(account.kind, account.email));
    engine->sync({});
    EXPECT_EQ(inboxSubjects(*account.id), (std::vector<std::string>{"Andra", "Första"}));
    EXPECT_EQ(Ingestion(store).problem(*account.id), std::nullopt);
    dynamic_cast<IMAPSync&>(*engine).disconnect();
}

TEST_F(MailServiceE2ETest, AddingAnAccountChecksBothLoginsAndStoresItWithItsPasswordInTheKeyring)
{
    QSignalSpy flag(service.get(), &MailService::isAddingAccountChanged);
    const AsyncResult<Account> result = add(settings("Cilla@Example.org"), servers->dovecot().password());
    ASSERT_TRUE(result.succeeded()) << MailService::code(result.error());
    const Account& account = result.value();
    EXPECT_EQ(flag.count(), 2);

    EXPECT_EQ(account.email, "Cilla@Example.org");
    EXPECT_EQ(account.color, "indigo");
    EXPECT_EQ(keychain.string("password.imap.cilla@example.org"), servers->dovecot().password());
    EXPECT_EQ(count("SELECT COUNT(*) FROM account"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM server_config"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM identity WHERE is_default = 1"), 1);
    const auto config = Ingestion(store).serverConfig(*account.id);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->smtpPort, servers->dovecot().submissionPort());
    EXPECT_EQ(service->serverSettings(*account.id), settings("Cilla@Example.org"));
    // Checking the submission login sends nothing.
    EXPECT_TRUE(servers->sink().messages().empty());
}

TEST_F(MailServiceE2ETest, AWrongPasswordFailsWithTheServersErrorAndStoresNothing)
{
    const AsyncResult<Account> result = add(settings("dora@example.org"), "not the password");
    ASSERT_FALSE(result.succeeded());
    try {
        std::rethrow_exception(result.error());
    } catch (const MailServerError& error) {
        EXPECT_EQ(error, MailServerError::wrongPassword());
    } catch (...) {
        ADD_FAILURE() << MailService::code(result.error());
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM account"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM server_config"), 0);
    EXPECT_EQ(keychain.string("password.imap.dora@example.org"), std::nullopt);
}

TEST_F(MailServiceE2ETest, AddingAnAccountAgainKeepsItsColourAndBuildsANewEngine)
{
    const Account first = addAccount("not the password");
    const std::shared_ptr<AccountSyncEngine> old = service->resolveEngine(*first.id);
    ASSERT_TRUE(old);

    auto again = settings("anna@example.org");
    again.displayName = "Anna B.";
    const AsyncResult<Account> result = add(again, servers->dovecot().password());
    ASSERT_TRUE(result.succeeded()) << MailService::code(result.error());
    EXPECT_EQ(result.value().id, first.id);
    EXPECT_EQ(result.value().color, "teal");
    EXPECT_EQ(result.value().displayName, "Anna B.");
    EXPECT_EQ(count("SELECT COUNT(*) FROM account"), 1);

    const std::shared_ptr<AccountSyncEngine> engine = service->resolveEngine(*first.id);
    ASSERT_TRUE(engine);
    EXPECT_NE(engine, old);
    engine->sync({});
    EXPECT_EQ(inboxSubjects(*first.id), (std::vector<std::string>{"Andra", "Första"}));
    dynamic_cast<IMAPSync&>(*engine).disconnect();
}

}  // namespace
}  // namespace corvane
