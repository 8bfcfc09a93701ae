// Gmail onboarding against the loopback server: whose mailbox the tokens open decides the row,
// and nothing is stored for a refused or failed sign-in.
#include "Providers/Gmail/GmailAccounts.h"

#include "Ingestion/Ingestion.h"

#include "GmailEngineFixture.h"
#include "InMemorySecretStore.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;

// Each test gets a fresh server profile and its own in-memory vault, so what one test stores is
// not there for the next. Only the server object is shared by the suite, which is why SetUp has to
// reset it.
class GmailAccountsTest : public testing::StoreTest {
protected:
    static void SetUpTestSuite() { server = new testing::FakeGmailServer(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    // The mixed case is deliberate: the tests look up and save the address in other spellings, so
    // they can tell a match that ignores case from an exact one.
    void SetUp() override { server->reset({{"email", "Anna@Example.com"}}); }

    OAuthAccounts::Connected connect(const std::optional<std::string>& expected, const std::string& color = "blue")
    {
        return GmailAccounts::connect(tokens, store, vault, server->transport(), expected, color, {}, server->base());
    }

    // Color, name and sort order differ from what connect passes or derives, so a test can see
    // whether a row was kept or written anew.
    Account saved(AccountKind kind, const std::string& email, AccountStatus status = AccountStatus::active)
    {
        return AccountStore(store).save(Account{
            .kind = kind, .email = email, .displayName = "Anna", .color = "teal", .status = status, .sortOrder = 4});
    }

    static inline testing::FakeGmailServer* server = nullptr;
    const OAuthTokens tokens{.accessToken = "fresh", .refreshToken = "r", .expiresAt = clock->now() + 1h, .scope = "s"};
    const TokenVault vault{KeychainStore("corvane-test", std::make_shared<testing::InMemorySecretStore>())};
};

TEST_F(GmailAccountsTest, AFirstSignInStoresTheTokensAndANewRowBesideAnIMAPAccountOfTheAddress)
{
    // Same address but another kind, so it must not be taken for the Gmail row. Its sort order of
    // 4 makes the new row's 5.
    saved(AccountKind::imap, "anna@example.com");

    const OAuthAccounts::Connected connected = connect(std::nullopt);

    EXPECT_TRUE(connected.isNew);
    EXPECT_EQ(connected.account.kind, AccountKind::gmail);
    EXPECT_EQ(connected.account.email, "Anna@Example.com");
    EXPECT_EQ(connected.account.displayName, "Anna@Example.com");
    EXPECT_EQ(connected.account.color, "blue");
    EXPECT_EQ(connected.account.sortOrder, 5);
    EXPECT_EQ(vault.load(AccountKind::gmail, "anna@example.com"), tokens);
    EXPECT_EQ(server->requests().at(0).header("Authorization"), "Bearer fresh");
}

TEST_F(GmailAccountsTest, SigningInAgainReactivatesTheRowAndClearsItsProblem)
{
    const Account paused = saved(AccountKind::gmail, "anna@example.com", AccountStatus::paused);
    Ingestion(store).setProblem(AccountProblem::reauthRequired, *paused.id);

    // The expected address, the saved row and the server's profile each spell the address
    // differently, yet all three must match.
    const OAuthAccounts::Connected connected = connect("ANNA@example.com");

    EXPECT_FALSE(connected.isNew);
    EXPECT_EQ(connected.account.id, paused.id);
    EXPECT_EQ(connected.account.status, AccountStatus::active);
    EXPECT_EQ(connected.account.color, "teal");
    EXPECT_EQ(connected.account.displayName, "Anna");
    EXPECT_EQ(Ingestion(store).problem(*paused.id), std::nullopt);
}

TEST_F(GmailAccountsTest, AnotherMailboxOrAFailedProfileStoresNothing)
{
    // ADD_FAILURE runs only if connect returns. The handler names one exception type, so any other
    // still fails the test.
    try {
        connect("bo@example.com");
        ADD_FAILURE() << "another mailbox was accepted";
    } catch (const OAuthAccounts::DifferentAccount& error) {
        EXPECT_EQ(error.expected(), "bo@example.com");
        EXPECT_EQ(error.actual(), "Anna@Example.com");
    }
    // The server now refuses the token "fresh", so the profile request fails before the mailbox is
    // known.
    server->acceptTokens(std::vector<std::string>{"other"});
    EXPECT_THROW(connect(std::nullopt), GmailError);

    // Checked once after both attempts, so a row or token left by either one shows up here.
    EXPECT_EQ(integer("SELECT COUNT(*) FROM account"), 0);
    EXPECT_EQ(vault.load(AccountKind::gmail, "anna@example.com"), std::nullopt);
}

}  // namespace
}  // namespace corvane
