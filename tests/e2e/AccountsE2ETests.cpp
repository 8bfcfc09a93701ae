/*
 * Exercises account creation, syncing and password lookup against a live Dovecot server and a
 * keyring private to the run. The mail servers are started once and seeded with two messages,
 * while each test builds its own store, engine registry, coordinator and account setup around
 * them. An account enters the store either directly through addAccount, which makes no login
 * check, or through the setup object, which logs in first and saves only on success. The registry
 * then supplies the engine that syncs the inbox, and the tests read the outcome back from the
 * store and the keychain.
 */
#include "Accounts/AccountSetup.h"
#include "CoreModel/AccountProblem.h"
#include "Database/Connection.h"
#include "FakeNetworkStatus.h"
#include "Ingestion/Ingestion.h"
#include "MailServers.h"
#include "Providers/AccountSyncEngine.h"
#include "Providers/IMAP/IMAPSync.h"
#include "Providers/MailServerError.h"
#include "Security/KeychainStore.h"
#include "Storage/AppDatabase.h"
#include "Storage/StorageLocation.h"
#include "Sync/EngineRegistry.h"
#include "Sync/ErrorCode.h"
#include "Sync/SyncCoordinator.h"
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

constexpr const char* keychainService = "app.corvane.Corvane";

// The engine registry and account setup as the application builds them (this build's engines, the
// Secret Service, certificate checks), with only the test CA added to the clients' trust, against
// a private Dovecot and keyring.
class AccountsE2ETest : public ::testing::Test {
protected:
    // Runs once, before the first fixture is constructed. The two messages stay in INBOX for the
    // whole suite and the syncing tests expect exactly these, so a test that saved, moved or
    // deleted mail on the server would change what the later ones see.
    static void SetUpTestSuite()
    {
        servers = std::make_unique<testing::MailServers>(testing::MailServers::Keyring::privateSession);
        servers->dovecot().save("INBOX", message("Första"));
        servers->dovecot().save("INBOX", message("Andra"));
    }
    static void TearDownTestSuite() { servers.reset(); }

    // Reads the shared servers, so it works only after SetUpTestSuite. The fixture's member
    // initialisers call it, which is fine because gtest sets up the suite before it constructs a
    // fixture.
    static NetworkIMAPClient::Options imapOptions()
    {
        NetworkIMAPClient::Options options;
        options.trustRootFile = servers->dovecot().caFile();
        return options;
    }

    static NetworkSMTPClient::Options smtpOptions()
    {
        NetworkSMTPClient::Options options;
        options.trustRootFile = servers->dovecot().caFile();
        return options;
    }

    static IMAPAccounts::Settings settings(const std::string& email) { return servers->accountSettings(email); }

    // Meant for queries that always yield a row, such as COUNT(*): the result of step() is not
    // looked at before column 0 is read.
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
        // An account added through setup to an empty store comes out "indigo", so "teal" marks a
        // row that was saved here.
        return IMAPAccounts::save(settings, password, store, keychain, "teal");
    }

    // Finds the inbox by its role rather than its folder name. The ORDER BY makes the result
    // independent of arrival order: "Andra" comes first although "Första" was saved to the server
    // before it.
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

    // Members are constructed in this order and destroyed in reverse, and the order matters: the
    // directory must exist before the database opens in it, the registry needs the store and
    // keychain, and setup needs all of them. The directory is therefore also the last to go.
    testing::TemporaryDirectory folder;
    MailStore store{AppDatabase::open(StorageLocation{folder.path()}), BlobStore(folder.path() / "blobs")};
    const KeychainStore keychain{keychainService};
    EngineRegistry engines{store, keychain, ProviderEngines::builder(imapOptions())};
    // The lambda asks the registry on each call instead of holding an engine, so after setup
    // replaces an account's engine the coordinator gets the new one.
    SyncCoordinator coordinator{store, SyncCoordinator::Policy{}, std::make_shared<testing::FakeNetworkStatus>(),
        [this](std::int64_t accountId) { return engines.engine(accountId); }, {}, std::make_shared<SystemClock>()};
    const AccountSetup setup{
        store, keychain, coordinator, engines, AccountSetup::networkCheck(imapOptions(), smtpOptions())};
};

TEST_F(AccountsE2ETest, TheAccountsEngineSyncsTheInboxIntoTheStore)
{
    const Account account = addAccount(servers->dovecot().password());
    const std::shared_ptr<AccountSyncEngine> engine = engines.engine(*account.id);
    ASSERT_TRUE(engine);
    EXPECT_NE(dynamic_cast<IMAPSync*>(engine.get()), nullptr);
    EXPECT_EQ(engine->accountId(), *account.id);

    engine->sync({});
    EXPECT_EQ(inboxSubjects(*account.id), (std::vector<std::string>{"Andra", "Första"}));
    // A second lookup gives back the same object, so the registry keeps an engine rather than
    // building one per call. The local shared_ptr keeps it alive past the drop until the test
    // returns.
    EXPECT_EQ(engines.engine(*account.id), engine);
    engines.drop(*account.id);
}

TEST_F(AccountsE2ETest, ThePasswordIsReadFromTheKeychainAtEachConnect)
{
    // The save succeeds with a bad password because nothing logs in at this point; the first sync
    // is where it shows.
    const Account account = addAccount("not the password");
    const std::shared_ptr<AccountSyncEngine> engine = engines.engine(*account.id);
    ASSERT_TRUE(engine);

    try {
        engine->sync({});
        FAIL() << "logged in with the wrong password";
    } catch (const MailServerError& error) {
        EXPECT_EQ(error, MailServerError::wrongPassword());
    }
    // The failed sync does more than throw: it leaves the problem in the store, where a separate
    // Ingestion object can read it. The successful sync below has to clear it again, hence the
    // nullopt there.
    EXPECT_EQ(Ingestion(store).problem(*account.id), AccountProblem::passwordRejected);
    EXPECT_TRUE(inboxSubjects(*account.id).empty());

    // The user corrects the password; the same engine logs in with it on its next connect.
    keychain.set(servers->dovecot().password(), IMAPAccounts::passwordKey(account.kind, account.email));
    engine->sync({});
    EXPECT_EQ(inboxSubjects(*account.id), (std::vector<std::string>{"Andra", "Första"}));
    EXPECT_EQ(Ingestion(store).problem(*account.id), std::nullopt);
    engines.drop(*account.id);
}

TEST_F(AccountsE2ETest, AddingAnAccountChecksBothLoginsAndStoresItWithItsPasswordInTheKeyring)
{
    const Account account = setup.addIMAPAccount(settings("Cilla@Example.org"), servers->dovecot().password());

    EXPECT_EQ(account.email, "Cilla@Example.org");
    EXPECT_EQ(account.color, "indigo");
    EXPECT_EQ(keychain.string("password.imap.cilla@example.org"), servers->dovecot().password());
    EXPECT_EQ(count("SELECT COUNT(*) FROM account"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM server_config"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM identity WHERE is_default = 1"), 1);
    const auto config = Ingestion(store).serverConfig(*account.id);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->smtpPort, servers->dovecot().submissionPort());
    EXPECT_EQ(engines.serverSettings(*account.id), settings("Cilla@Example.org"));
    // Checking the submission login sends nothing.
    EXPECT_TRUE(servers->sink().messages().empty());
}

TEST_F(AccountsE2ETest, AWrongPasswordFailsWithTheServersErrorAndStoresNothing)
{
    try {
        setup.addIMAPAccount(settings("dora@example.org"), "not the password");
        ADD_FAILURE() << "added with the wrong password";
    } catch (const MailServerError& error) {
        EXPECT_EQ(error, MailServerError::wrongPassword());
    } catch (...) {
        ADD_FAILURE() << errorCode(std::current_exception());
    }
    // The database is new for each test, so zero rows means this attempt left none. The keyring
    // outlives a single test, and the check on it holds because no other test uses dora's address.
    EXPECT_EQ(count("SELECT COUNT(*) FROM account"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM server_config"), 0);
    EXPECT_EQ(keychain.string("password.imap.dora@example.org"), std::nullopt);
}

TEST_F(AccountsE2ETest, AddingAnAccountAgainKeepsItsColourAndBuildsANewEngine)
{
    const Account first = addAccount("not the password");
    // Fetched before the account is added again, so the registry already holds an engine that has
    // to be replaced. Keeping this pointer also stops the old object's address from being reused,
    // which the EXPECT_NE on the two pointers relies on.
    const std::shared_ptr<AccountSyncEngine> old = engines.engine(*first.id);
    ASSERT_TRUE(old);

    auto again = settings("anna@example.org");
    again.displayName = "Anna B.";
    const Account account = setup.addIMAPAccount(again, servers->dovecot().password());
    EXPECT_EQ(account.id, first.id);
    EXPECT_EQ(account.color, "teal");
    EXPECT_EQ(account.displayName, "Anna B.");
    EXPECT_EQ(count("SELECT COUNT(*) FROM account"), 1);

    const std::shared_ptr<AccountSyncEngine> engine = engines.engine(*first.id);
    ASSERT_TRUE(engine);
    EXPECT_NE(engine, old);
    // The account was first saved with a wrong password, so this sync can only log in if adding it
    // again replaced the keychain entry too.
    engine->sync({});
    EXPECT_EQ(inboxSubjects(*first.id), (std::vector<std::string>{"Andra", "Första"}));
    engines.drop(*first.id);
}

}  // namespace
}  // namespace corvane
