#include "Senders/SenderPolicy.h"
#include "Senders/SenderPolicyStore.h"
#include "ComposeStoreTest.h"
#include "Storage/AccountStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using SenderError = SenderPolicy::SenderError;

// The error verify throws, or nothing when it accepts.
template <class Verify>
std::optional<SenderError> failure(Verify&& verify)
{
    try {
        verify();
    } catch (const SenderError& error) {
        return error;
    }
    return std::nullopt;
}

TEST(SenderPolicy, NormalizesByTrimmingAndLowerCasingOnly)
{
    EXPECT_EQ(SenderPolicy::normalize(" \t\nÅsa.Berg+Tag@Example.SE\r\n\u00a0"), "åsa.berg+tag@example.se");
    EXPECT_EQ(SenderPolicy::normalize("a b@c"), "a b@c");
    EXPECT_EQ(SenderPolicy::normalize(""), "");
}

TEST(SenderPolicy, VerifyAcceptsTheAccountsOwnAndItsIdentitiesAddresses)
{
    const Account account{.id = 3, .email = "Asa@Example.se"};
    const std::vector<Identity> identities{
        {.accountId = 3, .email = "info@example.se"},
        {.accountId = 4, .email = "other@example.se"},
    };
    for (const std::string address : {"asa@example.se", " ASA@EXAMPLE.SE\n", "Info@Example.SE"}) {
        SCOPED_TRACE(address);
        EXPECT_EQ(failure([&] { SenderPolicy::verify(address, account, identities); }), std::nullopt);
    }
    // Another account's identity and near misses are refused, with the address as given.
    for (const std::string address : {"other@example.se", "asa+x@example.se", "asa@example.se.", ""}) {
        SCOPED_TRACE(address);
        EXPECT_EQ(failure([&] { SenderPolicy::verify(address, account, identities); }),
            SenderError::notAnIdentityOfAccount(address, 3));
    }
}

TEST(SenderPolicy, AnAccountWithoutIdAcceptsNothing)
{
    const Account account{.id = std::nullopt, .email = "asa@example.se"};
    const auto error = failure([&] { SenderPolicy::verify("Asa@example.se", account, {}); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), SenderError::Case::notAnIdentityOfAccount);
    EXPECT_EQ(error->address(), "Asa@example.se");
    EXPECT_EQ(error->accountId(), -1);
}

class StoredSenderTest : public testing::ComposeStoreTest { };

TEST_F(StoredSenderTest, VerifiesAgainstTheStoredAccountAndIdentities)
{
    const auto account = addAccount("asa@example.se");
    const auto other = addAccount("bo@example.com");
    addIdentity(account, "Info@Example.se");
    addIdentity(other, "shared@example.com");

    EXPECT_NO_THROW(SenderPolicyStore(store).verifySender("info@example.se", account));
    EXPECT_NO_THROW(SenderPolicyStore(store).verifySender(" ASA@example.se", account));
    EXPECT_EQ(failure([&] { SenderPolicyStore(store).verifySender("shared@example.com", account); }),
        SenderError::notAnIdentityOfAccount("shared@example.com", account));
    EXPECT_EQ(failure([&] {
        write([&](Connection& db) { SenderPolicyStore::verifySender(db, "shared@example.com", other); });
    }),
        std::nullopt);
}

TEST_F(StoredSenderTest, ADeletedAccountFailsAsASenderError)
{
    const auto account = addAccount("asa@example.se");
    AccountStore(store).deleteAccount(account);
    EXPECT_EQ(failure([&] { SenderPolicyStore(store).verifySender("asa@example.se", account); }),
        SenderError::notAnIdentityOfAccount("asa@example.se", account));
    EXPECT_EQ(failure([&] { read([&](Connection& db) { SenderPolicyStore::verifySender(db, "x@y", 404); }); }),
        SenderError::notAnIdentityOfAccount("x@y", 404));
}

}  // namespace
}  // namespace corvane
