/*
 * Checks adding an IMAP account end to end against real mail servers: credentials are verified
 * over IMAP and submission, saved to the database and the keychain, then saved again under another
 * spelling of the address. One set of servers serves the whole suite, while each test gets its own
 * folder, database and blob store. The fixture does not clear the keychain between tests, so they
 * save a password before reading it back. Results are read through SQL, Ingestion and keychain
 * lookups instead of trusting the returned Account alone.
 */
#include "MailServers.h"
#include "Providers/IMAP/IMAPAccounts.h"
#include "Providers/IMAP/NetworkIMAPClient.h"
#include "Providers/IMAP/NetworkSMTPClient.h"
#include "Providers/MailServerError.h"
#include "Storage/AppDatabase.h"
#include "Database/Connection.h"
#include "Storage/Records.h"
#include "Storage/StorageLocation.h"
#include "Ingestion/Ingestion.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace corvane {
namespace {

using namespace std::chrono_literals;
constexpr const char* service = "app.corvane.Corvane";

// The submission service's login process logs one line for each connection when it ends: a login,
// a refused one, or a disconnect before any. Those that tried to log in name the user; the
// fixture's own probes at start name none.
std::size_t submissionLogins(const std::string& log, const std::string& user)
{
    std::size_t count = 0;
    std::size_t start = 0;
    while (start < log.size()) {
        std::size_t end = log.find('\n', start);
        // The last line may lack a newline: it then ends at log.size(), and start becomes size +
        // 1, which ends the loop.
        if (end == std::string::npos) {
            end = log.size();
        }
        const std::string_view line(log.data() + start, end - start);
        // Both marks must be on the same line. The closing bracket keeps longer names out: for the
        // user anna, user=<annabel> does not count.
        if (line.find("submission-login: ") != std::string_view::npos
            && line.find("user=<" + user + ">") != std::string_view::npos) {
            ++count;
        }
        start = end + 1;
    }
    return count;
}

class IMAPAccountsE2ETest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        servers = std::make_unique<testing::MailServers>(testing::MailServers::Keyring::privateSession);
    }
    static void TearDownTestSuite() { servers.reset(); }

    // The default is in mixed case, so lookups under the lower-case key also cover the folding of
    // the address.
    static IMAPAccounts::Settings settings(const std::string& email = "Anna@Example.org")
    {
        return servers->accountSettings(email);
    }

    // The clients the application builds for the settings, trusting the test CA.
    static void verify(const IMAPAccounts::Settings& values, const std::string& password)
    {
        NetworkIMAPClient::Options imapOptions;
        imapOptions.trustRootFile = servers->dovecot().caFile();
        NetworkIMAPClient imap(values.imap, imapOptions);
        NetworkSMTPClient::Options smtpOptions;
        smtpOptions.trustRootFile = servers->dovecot().caFile();
        const NetworkSMTPClient smtp(values.smtp, smtpOptions);
        // The submission check is handed over as a callback, so it runs only if
        // IMAPAccounts::verify gets that far. Both clients outlive the call that refers to them.
        IMAPAccounts::verify(values, password, imap,
            [&smtp](const MailCredentials& credentials, std::stop_token stop) { smtp.verify(credentials, stop); });
    }

    // Runs a query for one number. The column is read straight after a single step, so sql must
    // yield a row, which COUNT(*) does even on an empty table.
    std::int64_t count(const std::string& sql)
    {
        return store.database()->reader().read([&](Connection& db) {
            Statement statement = db.prepare(sql);
            statement.step();
            return statement.columnInt64(0);
        });
    }

    static inline std::unique_ptr<testing::MailServers> servers;

    // Declared before store: members are built in order and destroyed in reverse, so the path
    // exists when the database opens and the store is gone before the folder is.
    testing::TemporaryDirectory folder;
    MailStore store{AppDatabase::open(StorageLocation{folder.path()}), BlobStore(folder.path() / "blobs")};
    const KeychainStore keychain{service};
};

TEST_F(IMAPAccountsE2ETest, ARefusedIMAPLoginNeverReachesTheSubmissionServerAndTheRightPasswordVerifies)
{
    // Other tests log in to the same server, so the count is compared with a baseline and not with
    // zero.
    const std::size_t before = submissionLogins(servers->dovecot().log(), servers->dovecot().user());
    try {
        verify(settings(), "not the password");
        FAIL() << "verified";
    } catch (const MailServerError& error) {
        EXPECT_EQ(error, MailServerError::wrongPassword());
        // The error text can end up on screen or in a log, so it must not repeat the password that
        // was tried.
        EXPECT_EQ(std::string(error.what()).find("not the password"), std::string::npos);
    }

    EXPECT_NO_THROW(verify(settings(), servers->dovecot().password()));

    // The server logs a connection once it has ended; the one of the good check must show up, and
    // it must be the only one since the refused check.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (submissionLogins(servers->dovecot().log(), servers->dovecot().user()) == before
        && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(submissionLogins(servers->dovecot().log(), servers->dovecot().user()), before + 1)
        << servers->dovecot().log();
    // Verifying logs in to submission but sends no mail.
    EXPECT_TRUE(servers->sink().messages().empty());
}

TEST_F(IMAPAccountsE2ETest, SaveStoresThePasswordInTheKeychainWithOneServerRowAndOneIdentity)
{
    const auto values = settings();
    verify(values, servers->dovecot().password());
    const Account saved = IMAPAccounts::save(values, servers->dovecot().password(), store, keychain, "teal");

    EXPECT_EQ(keychain.string("password.imap.anna@example.org"), servers->dovecot().password());
    // A second store on the same service, asked with the address in capitals, must find the same
    // entry.
    EXPECT_EQ(KeychainStore(service).string(IMAPAccounts::passwordKey(AccountKind::imap, "ANNA@example.org")),
        servers->dovecot().password());
    EXPECT_EQ(count("SELECT COUNT(*) FROM account"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM server_config"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM identity"), 1);

    const auto config = Ingestion(store).serverConfig(*saved.id);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->imapPort, servers->dovecot().implicitTLSPort());
    EXPECT_EQ(config->smtpPort, servers->dovecot().submissionPort());
    EXPECT_EQ(config->smtpSecurity, ServerSecurity::starttls);
    EXPECT_EQ(config->username, servers->dovecot().user());
    // Nothing in the database holds the password.
    EXPECT_EQ(count("SELECT COUNT(*) FROM setting WHERE value_json LIKE '%" + servers->dovecot().password() + "%'"), 0);
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM server_config WHERE username LIKE '%" + servers->dovecot().password() + "%'"), 0);
}

TEST_F(IMAPAccountsE2ETest, SavingAgainInAnotherCaseKeepsTheAccountAndItsManualIdentity)
{
    // Saving does not check the password with the server, so made-up ones will do here.
    const Account first = IMAPAccounts::save(settings("Anna@Example.org"), "first", store, keychain, "teal");
    const Account other = IMAPAccounts::save(settings("bo@example.org"), "other", store, keychain, "red");
    // Written straight to the database, as an identity that saving the account did not create and
    // must not remove.
    store.database()->writer().write([&](Connection& db) {
        Identity manual{.accountId = *first.id, .email = "anna.berg@example.org", .name = "A. Berg"};
        manual.source = IdentitySource::manual;
        corvane::save(db, manual);
    });

    auto again = settings("ANNA@EXAMPLE.ORG");
    again.displayName = "Anna B.";
    const Account second = IMAPAccounts::save(again, servers->dovecot().password(), store, keychain, "orange");

    // A repeated save keeps the id, the first spelling of the address, the colour and the sort
    // order, so "orange" is ignored. It takes over the display name and the password.
    EXPECT_EQ(second.id, first.id);
    EXPECT_EQ(second.email, "Anna@Example.org");
    EXPECT_EQ(second.color, "teal");
    EXPECT_EQ(second.sortOrder, first.sortOrder);
    EXPECT_EQ(second.displayName, "Anna B.");
    EXPECT_NE(other.sortOrder, first.sortOrder);
    // Three saves give two accounts, since both spellings of Anna's address are one.
    EXPECT_EQ(count("SELECT COUNT(*) FROM account"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM server_config"), 2);
    EXPECT_EQ(keychain.string("password.imap.anna@example.org"), servers->dovecot().password());

    const auto identities = Ingestion(store).identities(*first.id);
    ASSERT_EQ(identities.size(), 2u);
    // Unlike the account row, the default identity takes the new spelling.
    EXPECT_EQ(identities[0].email, "ANNA@EXAMPLE.ORG");
    EXPECT_EQ(identities[0].name, "Anna B.");
    EXPECT_TRUE(identities[0].isDefault);
    EXPECT_EQ(identities[1].email, "anna.berg@example.org");
    EXPECT_EQ(identities[1].source, IdentitySource::manual);

    // The stored password is the one the engine will log in with.
    verify(settings(second.email), *keychain.string(IMAPAccounts::passwordKey(second.kind, second.email)));
}

}  // namespace
}  // namespace corvane
