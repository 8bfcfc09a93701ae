/*
 * Follows token sets through the vault into an in-memory secret store, looking at the raw items as
 * well as at what the vault returns. The key joins the account kind and the lower-cased address,
 * so spellings that differ in case share an entry while two kinds with one address do not.
 */
#include "Auth/TokenVault.h"
#include "Coding/JsonCodingError.h"

#include "InMemorySecretStore.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;

TEST(TokenVault, keepsTokenSetsUnderTheLowerCasedAddress)
{
    // Lower-casing goes beyond ASCII: Ä becomes ä.
    EXPECT_EQ(TokenVault::key(AccountKind::gmail, "Anna.Ärlig@Example.COM"), "oauth.gmail.anna.ärlig@example.com");
    EXPECT_EQ(TokenVault::key(AccountKind::graph, "b@x.se"), "oauth.graph.b@x.se");

    const auto items = std::make_shared<testing::InMemorySecretStore>();
    const TokenVault vault(KeychainStore("app.corvane.Corvane", items));
    const OAuthTokens tokens{"A", "R", std::chrono::system_clock::time_point(1'740'820'530s), "s"};

    EXPECT_EQ(vault.load(AccountKind::gmail, "anna@example.com"), std::nullopt);
    vault.save(tokens, AccountKind::gmail, "Anna@Example.com");
    EXPECT_EQ(vault.load(AccountKind::gmail, "ANNA@example.com"), tokens);
    EXPECT_EQ(items->lookup("app.corvane.Corvane", "oauth.gmail.anna@example.com"), tokens.toJson());
    EXPECT_EQ(vault.load(AccountKind::graph, "anna@example.com"), std::nullopt);

    vault.remove(AccountKind::gmail, "anna@example.com");
    // The second removal finds nothing and must pass quietly.
    vault.remove(AccountKind::gmail, "anna@example.com");
    EXPECT_EQ(items->itemCount(), 0u);

    // Written past the vault with three members absent: a damaged entry throws instead of looking
    // like a missing one.
    items->store("app.corvane.Corvane", "oauth.gmail.anna@example.com", R"({"accessToken":"A"})");
    EXPECT_THROW(vault.load(AccountKind::gmail, "anna@example.com"), JsonCodingError);
}

}  // namespace
}  // namespace corvane
