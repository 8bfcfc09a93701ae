// Microsoft onboarding against the loopback Graph server: who the mailbox belongs to decides
// the account row and the keychain item, and a refusal stores nothing.
#include "Providers/Graph/MicrosoftAccounts.h"

#include "Ingestion/Ingestion.h"
#include "Providers/Graph/GraphError.h"
#include "Storage/AccountStore.h"

#include "FakeGraphServer.h"
#include "InMemorySecretStore.h"
#include "StoreTest.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using nlohmann::json;
using testing::FakeGraphServer;

// Each test gets its own store fixture, secret store and vault, while the loopback server is
// shared by the suite. Tests may therefore count rows and keychain items from zero.
class MicrosoftAccountsTest : public testing::StoreTest {
protected:
    static void SetUpTestSuite() { server = new FakeGraphServer(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    // Makes the server answer with `user` as the signed-in profile, then runs the onboarding
    // against it. The reset comes first because the server outlives each test. `expected` is the
    // address that a repeated sign-in has to match; nullopt accepts whichever mailbox answers.
    OAuthAccounts::Connected connect(const json& user, const std::optional<std::string>& expected = std::nullopt)
    {
        server->reset({{"user", user}});
        return MicrosoftAccounts::connect(
            tokens, store, vault, server->transport(), expected, "teal", {}, server->base());
    }

    std::int64_t accountCount() { return integer("SELECT COUNT(*) FROM account"); }

    static inline FakeGraphServer* server = nullptr;
    std::shared_ptr<testing::InMemorySecretStore> secrets = std::make_shared<testing::InMemorySecretStore>();
    TokenVault vault{KeychainStore("app.corvane.test", secrets)};
    OAuthTokens tokens{.accessToken = "fresh", .refreshToken = "refresh", .expiresAt = {}, .scope = "Mail.ReadWrite"};
};

TEST_F(MicrosoftAccountsTest, AWorkAccountWithoutMailIsStoredUnderItsPrincipalName)
{
    const auto connected
        = connect({{"displayName", "Anna Berg"}, {"mail", ""}, {"userPrincipalName", "Anna@Corp.example"}});
    EXPECT_TRUE(connected.isNew);
    EXPECT_EQ(connected.account.kind, AccountKind::graph);
    EXPECT_EQ(connected.account.email, "Anna@Corp.example");
    EXPECT_EQ(connected.account.displayName, "Anna@Corp.example");
    EXPECT_EQ(connected.account.color, "teal");
    EXPECT_EQ(vault.load(AccountKind::graph, "anna@corp.example"), tokens);
    EXPECT_TRUE(secrets->lookup("app.corvane.test", "oauth.graph.anna@corp.example"));
    EXPECT_EQ(server->requests().at(0).header("Authorization"), "Bearer fresh");
}

TEST_F(MicrosoftAccountsTest, RefusalsStoreNothing)
{
    // Neither a mail address nor a principal name is left to identify the mailbox.
    EXPECT_THROW(connect({{"displayName", "Nobody"}, {"mail", ""}}), GraphError);
    // Here the profile is usable, but it names bo while anna was expected.
    EXPECT_THROW(connect({{"mail", "bo@example.com"}}, "anna@example.com"), OAuthAccounts::DifferentAccount);
    EXPECT_EQ(accountCount(), 0);
    EXPECT_FALSE(vault.load(AccountKind::graph, "bo@example.com"));
}

TEST_F(MicrosoftAccountsTest, SigningInAgainReactivatesTheAccountAndClearsItsProblem)
{
    const Account first = connect({{"mail", "anna@example.com"}}).account;
    Ingestion(store).setProblem(AccountProblem::adminConsentRequired, *first.id);

    // The expected address differs from the mailbox in case only, which still counts as the same
    // account.
    const auto again = connect({{"mail", "anna@example.com"}, {"displayName", "Anna"}}, "ANNA@example.com");
    EXPECT_FALSE(again.isNew);
    EXPECT_EQ(again.account.id, first.id);
    EXPECT_EQ(again.account.status, AccountStatus::active);
    EXPECT_EQ(again.account.color, first.color);
    EXPECT_EQ(Ingestion(store).problem(*first.id), std::nullopt);
    EXPECT_EQ(accountCount(), 1);
}

}  // namespace
}  // namespace corvane
