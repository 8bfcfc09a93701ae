/*
 * Tests what removing an account takes with it and what survives when a step fails. The rows are
 * deleted first: if that fails the error reaches the caller and the password stays, while a later
 * keychain or revocation failure does not undo or fail the removal. The tests seed an account and
 * its secrets, remove it, then look at the database, the keychain, the engines and the
 * coordinator.
 */
#include "Accounts/AccountRemoval.h"

#include "AccountsTest.h"
#include "Auth/TokenVault.h"
#include "Database/Connection.h"
#include "Database/DatabaseError.h"
#include "HttpsStubServer.h"
#include "Ingestion/Ingestion.h"
#include "Platform/URLSession.h"
#include "Providers/IMAP/IMAPAccounts.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

class AccountRemovalTest : public AccountsTest {
protected:
    // Google sign-in is not configured: nothing is revoked.
    const AccountRemoval removal{store, keychain, coordinator, engines, std::nullopt};
};

TEST_F(AccountRemovalTest, AFailedRowDeletionIsReportedAndKeepsTheAccountAndItsPassword)
{
    const Account account = addAccount(AccountKind::imap, "Anna@Example.org");
    const std::string key = IMAPAccounts::passwordKey(account.kind, account.email);
    keychain.set("hemligt", key);
    write([](Connection& db) {
        // RAISE(ABORT) makes SQLite refuse the DELETE, which gives a real database error while
        // reads and other writes go on working.
        db.execute("CREATE TRIGGER keep_accounts BEFORE DELETE ON account BEGIN SELECT RAISE(ABORT, 'kept'); END");
    });

    EXPECT_THROW(removal.removeAccount(account), DatabaseError);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM account"), 1);
    // The password must outlive the failed deletion, or the account still stored could no longer
    // sign in.
    EXPECT_EQ(keychain.string(key), "hemligt");

    // Once the database lets it go, the same removal succeeds and takes the password with it.
    write([](Connection& db) { db.execute("DROP TRIGGER keep_accounts"); });
    removal.removeAccount(account);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM account"), 0);
    EXPECT_EQ(keychain.string(key), std::nullopt);
}

TEST_F(AccountRemovalTest, RemovingTwiceIsHarmlessAndLeavesOtherAccountsAlone)
{
    const Account gmail = addAccount(AccountKind::gmail, "anna@gmail.com");
    const Account other = addAccount(AccountKind::imap, "bo@example.org");
    TokenVault(keychain).save(
        OAuthTokens{.accessToken = "a", .refreshToken = "r", .scope = "mail"}, gmail.kind, gmail.email);
    keychain.set("bos", IMAPAccounts::passwordKey(other.kind, other.email));
    // Asking for the engine builds and caches it, so the removal has one to close.
    ASSERT_TRUE(engines.engine(*gmail.id));
    // Both accounts get coordinator state, so the checks below can tell a removal of one from a
    // reset of all.
    coordinator.trigger(*gmail.id, true);
    coordinator.trigger(*other.id, true);

    removal.removeAccount(gmail);
    // The same value again, its id now naming no row; this must not throw.
    removal.removeAccount(gmail);

    // Comparing the whole list shows both that the Gmail account is gone and that the other is
    // still there.
    EXPECT_EQ(Ingestion(store).allAccounts(), std::vector<Account>{*Ingestion(store).account(*other.id)});
    EXPECT_EQ(keychain.string(TokenVault::key(gmail.kind, gmail.email)), std::nullopt);
    EXPECT_EQ(keychain.string(IMAPAccounts::passwordKey(other.kind, other.email)), "bos");
    // The account's engine was closed and went, and so did the coordinator's state of it.
    EXPECT_EQ(engine->calls(), std::vector<std::string>{"close"});
    EXPECT_EQ(engines.cachedEngine(*gmail.id), nullptr);
    EXPECT_FALSE(coordinator.state(*gmail.id));
    EXPECT_TRUE(coordinator.state(*other.id));
}

TEST_F(AccountRemovalTest, AKeychainFailureAfterTheRowsAreGoneDoesNotFailTheRemoval)
{
    const Account account = addAccount(AccountKind::icloud, "anna@icloud.com");
    // Every row can still be deleted; only the secret store fails, and that error must stay inside
    // the removal.
    secrets->failWith(SecretStoreError::Reason::unavailable);
    EXPECT_NO_THROW(removal.removeAccount(account));
    EXPECT_EQ(integer("SELECT COUNT(*) FROM account"), 0);
}

TEST_F(AccountRemovalTest, AnAccountWithoutAnIdIsLeftAlone)
{
    addAccount(AccountKind::imap, "anna@example.org");
    // Kind and address match the stored account, but the id is unset. The row staying shows that
    // an account is not looked up by its address.
    removal.removeAccount(Account{.kind = AccountKind::imap, .email = "anna@example.org"});
    EXPECT_EQ(integer("SELECT COUNT(*) FROM account"), 1);
}

TEST_F(AccountRemovalTest, AConfiguredGoogleClientRevokesTheGrantAndTheTokensGoWhateverItAnswers)
{
    TestCertificates certificates;
    // One accepted and one refused revocation; the outcome for the account must be the same.
    for (const int status : {200, 500}) {
        // A new server for each status, so its request list holds only this round's requests.
        HttpsStubServer server{
            certificates, [status](const HttpsStubServer::Request&) { return HttpsStubServer::json(status, "{}"); }};
        OAuthProvider google = OAuthProvider::google("g-client");
        google.revocationEndpoint = server.url("/revoke");
        // The session is given the test authority's certificate file, so that it accepts the stub
        // server's TLS certificate.
        const AccountRemoval revoking{store, keychain, coordinator, engines, google,
            HTTPTransport::over(std::make_shared<const URLSession>(certificates.authorityFile().string()))};
        const Account gmail = addAccount(AccountKind::gmail, "anna" + std::to_string(status) + "@gmail.com");
        TokenVault(keychain).save(
            OAuthTokens{.accessToken = "a", .refreshToken = "refresh", .scope = "mail"}, gmail.kind, gmail.email);

        revoking.removeAccount(gmail);

        const auto received = server.requests();
        // One request even after the 500, so a failed revocation is not retried. Stopping here
        // also guards received[0] below.
        ASSERT_EQ(received.size(), 1u) << status;
        EXPECT_EQ(received[0].target, "/revoke");
        // The refresh token is the one sent, not the access token "a".
        EXPECT_EQ(received[0].body, "token=refresh");
        EXPECT_EQ(keychain.string(TokenVault::key(gmail.kind, gmail.email)), std::nullopt) << status;
        EXPECT_EQ(integer("SELECT COUNT(*) FROM account"), 0);
    }
}

}  // namespace
}  // namespace corvane::testing
