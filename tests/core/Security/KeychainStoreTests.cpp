/*
 * Checks how KeychainStore turns the results and failures of the store beneath it into values and
 * KeychainErrors. Two cases put an in-memory store under it, one of them making that store fail on
 * demand. The last uses the default store with a bus address that leads nowhere, and changes the
 * environment of the whole process to do so.
 */
#include "Security/KeychainStore.h"

#include "InMemorySecretStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace corvane {
namespace {

using KeychainError = KeychainStore::KeychainError;

// Turns an expected throw into a value to compare. If nothing is thrown, the test is already
// marked as failed and the returned error merely satisfies the return type. Other exception types
// pass through to GoogleTest.
KeychainError failure(const std::function<void()>& call)
{
    try {
        call();
    } catch (const KeychainError& error) {
        return error;
    }
    ADD_FAILURE() << "no KeychainError";
    return KeychainError::invalidData();
}

TEST(KeychainStore, readsTextOnlyWhenItIsUTF8)
{
    const auto items = std::make_shared<testing::InMemorySecretStore>();
    const KeychainStore keychain("app.corvane.Corvane", items);
    keychain.set("lösenord ✓", "password.imap.a@b.se");
    EXPECT_EQ(keychain.string("password.imap.a@b.se"), "lösenord ✓");

    // The byte 0xff cannot occur in UTF-8, so data() returns the item intact while string()
    // throws. A missing item is no error and gives nullopt.
    keychain.set(Bytes{std::byte{0xff}, std::byte{0x00}}, "binary");
    EXPECT_EQ(keychain.data("binary"), (Bytes{std::byte{0xff}, std::byte{0x00}}));
    EXPECT_EQ(failure([&] { keychain.string("binary"); }), KeychainError::invalidData());
    EXPECT_EQ(keychain.string("absent"), std::nullopt);
}

TEST(KeychainStore, storeFailuresBecomeStatuses)
{
    const auto items = std::make_shared<testing::InMemorySecretStore>();
    const KeychainStore keychain("app.corvane.Corvane", items);
    const std::vector<std::pair<SecretStoreError::Reason, std::int32_t>> cases{
        {SecretStoreError::Reason::unavailable, KeychainError::notAvailable},
        {SecretStoreError::Reason::locked, KeychainError::interactionNotAllowed},
        {SecretStoreError::Reason::failed, KeychainError::internalComponent},
    };
    for (const auto& [reason, status] : cases) {
        // The failure stays set for the three calls below, so writing, reading and removing are
        // each tried with every reason.
        items->failWith(reason);
        EXPECT_EQ(failure([&] { keychain.set("x", "a"); }), KeychainError::unexpectedStatus(status, ""));
        EXPECT_EQ(failure([&] { keychain.data("a"); }), KeychainError::unexpectedStatus(status, ""));
        EXPECT_EQ(failure([&] { keychain.remove("a"); }), KeychainError::unexpectedStatus(status, ""));
    }
}

// The real store with no secret service to talk to: no fallback, a clear refusal.
TEST(KeychainStore, withoutASecretServiceEveryCallFails)
{
    // Set before the first use of the bus in this process.
    ASSERT_EQ(setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvane-test-bus", 1), 0);
    const KeychainStore keychain("app.corvane.Corvane");
    for (const auto& call : std::vector<std::function<void()>>{[&] { keychain.set("secret", "acct"); },
             [&] { keychain.data("acct"); }, [&] { keychain.remove("acct"); }}) {
        const KeychainError error = failure(call);
        EXPECT_EQ(error.status(), KeychainError::notAvailable);
        EXPECT_NE(std::string(error.what()).find("no secret service is running"), std::string::npos) << error.what();
        // The message must not reveal the stored value "secret". The search includes a closing
        // quote because the bare word also occurs in the expected "no secret service is running".
        EXPECT_EQ(std::string(error.what()).find("secret\""), std::string::npos);
    }
}

}  // namespace
}  // namespace corvane
