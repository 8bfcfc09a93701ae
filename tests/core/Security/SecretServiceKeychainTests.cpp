/*
 * Runs KeychainStore against a live secret service in a private session and checks the results
 * both through the class and through the secret-tool client. The session starts before the first
 * case and ends after the last, so items stay in one keyring across cases. The cases therefore use
 * different account names, and a new one should too.
 */
#include "KeyringSession.h"
#include "Security/KeychainStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace corvane {
namespace {

using KeychainError = KeychainStore::KeychainError;
constexpr const char* service = "app.corvane.Corvane";

// The private keyring session, for all cases of this program.
class KeyringEnvironment : public ::testing::Environment {
public:
    // Started here and not in a constructor, because the environment object is created during
    // static initialisation, before main.
    void SetUp() override { session_ = std::make_unique<testing::KeyringSession>(); }
    void TearDown() override { session_.reset(); }

private:
    std::unique_ptr<testing::KeyringSession> session_;
};

// The variable exists so that registration runs before main. GoogleTest takes ownership of the
// environment and deletes it.
const auto* const session = ::testing::AddGlobalTestEnvironment(new KeyringEnvironment);

std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

TEST(SecretServiceKeychain, setsReplacesReadsAndRemoves)
{
    const KeychainStore keychain(service);
    const std::string account = "oauth.gmail.anna@example.com";
    EXPECT_EQ(keychain.data(account), std::nullopt);
    EXPECT_NO_THROW(keychain.remove(account));

    keychain.set(R"({"accessToken":"first"})", account);
    keychain.set(R"({"accessToken":"second"})", account);
    EXPECT_EQ(keychain.string(account), R"({"accessToken":"second"})");
    // The tool prints each item's path in brackets, so counting "[/" counts items. Exactly one
    // shows that the second set replaced the first and did not add a duplicate.
    EXPECT_EQ(count(testing::secretTool("search --all service app.corvane.Corvane account " + account,
                        testing::SecretToolOutput::withErrors),
                  "[/"),
        1u);
    // Another service's item of the same name is another item.
    EXPECT_EQ(KeychainStore("app.corvane.Other").data(account), std::nullopt);

    keychain.remove(account);
    EXPECT_EQ(keychain.data(account), std::nullopt);
    EXPECT_NO_THROW(keychain.remove(account));
}

TEST(SecretServiceKeychain, keepsBinaryDataAndRefusesItAsText)
{
    const KeychainStore keychain(service);
    // Bytes that text handling would spoil: a zero that ends a C string, 0xff, the pair 0xc3 0x28,
    // which is a broken UTF-8 sequence, and a final newline that could be trimmed.
    const Bytes binary{std::byte{0x00}, std::byte{0xff}, std::byte{0xc3}, std::byte{0x28}, std::byte{0x0a}};
    keychain.set(binary, "binary");
    EXPECT_EQ(keychain.data("binary"), binary);
    try {
        keychain.string("binary");
        FAIL() << "read as text";
    } catch (const KeychainError& error) {
        EXPECT_EQ(error, KeychainError::invalidData());
    }

    keychain.set("lösenord ✓ 日本", "password.imap.anna@example.com");
    EXPECT_EQ(keychain.string("password.imap.anna@example.com"), "lösenord ✓ 日本");
}

TEST(SecretServiceKeychain, itemsAreSeenByOtherSecretServiceClients)
{
    const KeychainStore keychain(service);
    keychain.set("hunter2-test", "password.imap.bo@example.com");
    // The lookup succeeds only if the item carries these exact service and account attributes and
    // holds the password as plain text.
    EXPECT_EQ(testing::secretTool("lookup service app.corvane.Corvane account password.imap.bo@example.com",
                  testing::SecretToolOutput::withErrors),
        "hunter2-test");
}

}  // namespace
}  // namespace corvane
