/*
 * Adds IMAP accounts through the mail service against real local servers and a real keyring, and
 * checks the answer, the busy flag and what was stored. The servers are started once for the
 * suite, while each test gets its own folder, database and service. A test calls add(), which runs
 * the event loop until the service answers, and then looks at the account, the keychain and the
 * tables. One case succeeds, the other is refused for its password.
 */
#include "App/MailService.h"
#include "App/MailServiceServices.h"
#include "Database/Connection.h"
#include "FakeNetworkStatus.h"
#include "MailServers.h"
#include "Providers/IMAP/IMAPAccounts.h"
#include "Providers/IMAP/NetworkSMTPClient.h"
#include "Providers/MailServerError.h"
#include "QtEventLoop.h"
#include "Security/KeychainStore.h"
#include "Storage/AppDatabase.h"
#include "Storage/StorageLocation.h"
#include "Sync/SyncCoordinator.h"
#include "TemporaryDirectory.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace corvane {
namespace {

// The mail service's account adding as the application builds it (this build's engines, the Secret
// Service), with only the test CA added to the clients' trust, against a private Dovecot and keyring.
// What the adding itself writes is the core's test (AccountsE2ETests); here the service's answer
// and its flag.
class MailServiceE2ETest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testing::ensureApplication();
        // The keyring is a private session's, so the passwords stored here stay out of the user's
        // own.
        servers = std::make_unique<testing::MailServers>(testing::MailServers::Keyring::privateSession);
    }
    static void TearDownTestSuite() { servers.reset(); }

    void SetUp() override
    {
        NetworkIMAPClient::Options imap;
        // Both clients need the test CA, as the account's IMAP and SMTP servers are each verified
        // with their own options.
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
        // The flag is checked right after the call, before any events run, so it must go up
        // synchronously. The 30 s leave room for real network logins. Without an answer the result
        // is a failure with a null error.
        std::optional<AsyncResult<Account>> result;
        service->addIMAPAccount(
            values, password, nullptr, [&](AsyncResult<Account> answer) { result.emplace(std::move(answer)); });
        EXPECT_TRUE(service->isAddingAccount());
        EXPECT_TRUE(testing::processEventsUntil([&] { return result.has_value(); }, std::chrono::seconds(30)));
        EXPECT_FALSE(service->isAddingAccount());
        return result ? *result : AsyncResult<Account>::failure(nullptr);
    }

    // Runs a query that yields a single number, such as a COUNT, and returns the first column of
    // its first row.
    std::int64_t count(const std::string& sql)
    {
        return store.database()->reader().read([&](Connection& db) {
            Statement statement = db.prepare(sql);
            statement.step();
            return statement.columnInt64(0);
        });
    }

    static inline std::unique_ptr<testing::MailServers> servers;

    // Members are destroyed in reverse order: the service goes first, then the store, and the
    // folder with the database and blobs last. Keep the folder declared before the store, which
    // also needs its path when it is opened.
    testing::TemporaryDirectory folder;
    MailStore store{AppDatabase::open(StorageLocation{folder.path()}), BlobStore(folder.path() / "blobs")};
    const KeychainStore keychain{MailService::keychainService};
    std::unique_ptr<MailService> service;
};

TEST_F(MailServiceE2ETest, AddingAnswersTheSavedAccountMakesItDueAndLowersTheFlag)
{
    // The spy must be in place before the call to see both changes, up and down, hence the count
    // of 2.
    QSignalSpy flag(service.get(), &MailService::isAddingAccountChanged);
    const AsyncResult<Account> result = add(settings("Cilla@Example.org"), servers->dovecot().password());
    ASSERT_TRUE(result.succeeded()) << MailService::code(result.error());
    const Account& account = result.value();
    EXPECT_EQ(flag.count(), 2);

    EXPECT_EQ(account.email, "Cilla@Example.org");
    // The account keeps the address as it was typed, while the key of the stored password has it
    // in lower case.
    EXPECT_EQ(keychain.string("password.imap.cilla@example.org"), servers->dovecot().password());
    EXPECT_EQ(service->serverSettings(*account.id), settings("Cilla@Example.org"));
    ASSERT_TRUE(service->coordinator().state(*account.id));
    // A next sync in the distant past means the new account is due at once.
    EXPECT_EQ(service->coordinator().state(*account.id)->nextSync, Clock::distantPast);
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
    // The refused login must leave no trace: no account row, no server settings and no password in
    // the keychain.
    EXPECT_EQ(count("SELECT COUNT(*) FROM account"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM server_config"), 0);
    EXPECT_EQ(keychain.string("password.imap.dora@example.org"), std::nullopt);
}

}  // namespace
}  // namespace corvane
