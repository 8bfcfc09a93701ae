/*
 * Checks the rules for outgoing mail: which addresses an account may send from, which identity a
 * reply or a new message starts with, who receives a reply, and when a warning is due. The pure
 * rules in SenderPolicy are called on accounts, identities and messages built by hand. The tests
 * on SenderPolicyStore add rows to a test database first and let the store look them up. A refusal
 * is thrown, and a small helper turns it into an optional value, so that a test can compare the
 * whole error or its absence. Address matching rests on the normalization that the first test pins
 * down.
 */
#include "Senders/SenderPolicy.h"
#include "Senders/SenderPolicyStore.h"
#include "ComposeStoreTest.h"
#include "Storage/AccountStore.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace corvane {
namespace {

using SenderError = SenderPolicy::SenderError;

// The error verify throws, or nothing when it accepts.
template <class Verify>
std::optional<SenderError> failure(Verify&& verify)
{
    // An exception of another type is not caught here and fails the test, so a database error
    // cannot pass for a refusal. The error is returned as a copy, which outlives the catch block.
    try {
        verify();
    } catch (const SenderError& error) {
        return error;
    }
    return std::nullopt;
}

TEST(SenderPolicy, NormalizesByTrimmingAndLowerCasingOnly)
{
    // Neither trimming nor lower-casing stops at ASCII: the no-break space at the end goes and Å
    // becomes å. The plus tag stays, so addresses that differ in their tag remain different
    // senders.
    EXPECT_EQ(SenderPolicy::normalize(" \t\nÅsa.Berg+Tag@Example.SE\r\n\u00a0"), "åsa.berg+tag@example.se");
    // A space inside the address is kept; trimming touches the two ends alone.
    EXPECT_EQ(SenderPolicy::normalize("a b@c"), "a b@c");
    EXPECT_EQ(SenderPolicy::normalize(""), "");
}

TEST(SenderPolicy, VerifyAcceptsTheAccountsOwnAndItsIdentitiesAddresses)
{
    // The stored address has capitals, so verify must normalize this side of the comparison as
    // well as the address it is given.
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
    // The address would match if the missing id were ignored, so the refusal comes from the id
    // alone.
    const Account account{.id = std::nullopt, .email = "asa@example.se"};
    const auto error = failure([&] { SenderPolicy::verify("Asa@example.se", account, {}); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), SenderError::Case::notAnIdentityOfAccount);
    EXPECT_EQ(error->address(), "Asa@example.se");
    // The error carries a plain number, and -1 takes the place of the id that the account does not
    // have.
    EXPECT_EQ(error->accountId(), -1);
}

// Adds nothing to its base; it gives the tests on stored senders a suite name of their own.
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
    // The static form works on a connection the caller already holds, here the one passed to the
    // write callback. The address refused to the first account is accepted for its owner, which
    // shows that the refusal hangs on the account and not on the address.
    EXPECT_EQ(failure([&] {
        write([&](Connection& db) { SenderPolicyStore::verifySender(db, "shared@example.com", other); });
    }),
        std::nullopt);
}

TEST_F(StoredSenderTest, ADeletedAccountFailsAsASenderError)
{
    const auto account = addAccount("asa@example.se");
    // The id is kept after its row is gone, as a caller with an old account list might do.
    // Verification must then report the same error as for a foreign address, so callers have one
    // kind of failure to handle.
    AccountStore(store).deleteAccount(account);
    EXPECT_EQ(failure([&] { SenderPolicyStore(store).verifySender("asa@example.se", account); }),
        SenderError::notAnIdentityOfAccount("asa@example.se", account));
    EXPECT_EQ(failure([&] { read([&](Connection& db) { SenderPolicyStore::verifySender(db, "x@y", 404); }); }),
        SenderError::notAnIdentityOfAccount("x@y", 404));
}

// One account with three identities; the default is not the account's own address.
class SenderChoiceTest : public ::testing::Test {
protected:
    // The rows share the id 1 and the name "Åsa", so the tests tell them apart by email.
    static Identity identity(std::int64_t accountId, std::string email, bool isDefault = false)
    {
        return Identity{
            .id = 1, .accountId = accountId, .email = std::move(email), .name = "Åsa", .isDefault = isDefault};
    }

    static EmailAddress to(std::string address, std::optional<std::string> name = std::nullopt)
    {
        return EmailAddress{.name = std::move(name), .address = std::move(address)};
    }

    // The sender is named "Bo" whatever address is passed in, which is why the expected reply
    // recipients carry that name.
    Message parent(std::string from, std::vector<EmailAddress> toList, std::vector<EmailAddress> ccList = {}) const
    {
        return Message{.accountId = 1,
            .fromName = "Bo",
            .fromAddr = std::move(from),
            .to = std::move(toList),
            .cc = std::move(ccList)};
    }

    Account account{.id = 1, .email = "asa@example.se", .displayName = "Åsa Berg"};
    Account other{.id = 2, .email = "asa@gmail.com", .displayName = "Åsa G"};
    // Order and flags matter here. The default comes first, the second row is the account's own
    // address in another spelling, and the last row is flagged as default for account 2. A choice
    // that looked at the flag before the account could pick the wrong row.
    std::vector<Identity> identities{
        identity(1, "info@example.se", true),
        identity(1, "Asa@Example.se"),
        identity(1, "sales@example.se"),
        identity(2, "asa@gmail.com", true),
    };
};

TEST_F(SenderChoiceTest, ReplyIdentityFollowsTheParent)
{
    struct Case {
        std::string name;
        Message parent;
        std::string identity;
    };
    const std::vector<Case> cases{
        {"sent by an own identity that is not the default", parent(" SALES@example.se\n", {to("bo@x.se")}),
            "sales@example.se"},
        {"To before Cc", parent("bo@x.se", {to("SALES@example.se")}, {to("asa@example.se")}), "sales@example.se"},
        {"the first own recipient in To wins, not the first identity",
            parent("bo@x.se", {to("bo2@x.se"), to("sales@example.se"), to("info@example.se")}), "sales@example.se"},
        {"Cc when To has none", parent("bo@x.se", {to("bo2@x.se")}, {to("Asa@example.SE")}), "Asa@Example.se"},
        {"otherwise the default", parent("bo@x.se", {to("list@x.se")}), "info@example.se"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(SenderPolicy::replyIdentity(each.parent, account, identities).email, each.identity);
    }
}

TEST_F(SenderChoiceTest, TheReplyDefaultPrefersTheFlagThenTheAccountsAddressThenTheFirst)
{
    const Message unrelated = parent("bo@x.se", {to("list@x.se")});
    std::vector<Identity> unflagged{identity(1, "info@example.se"), identity(1, " ASA@example.se")};
    EXPECT_EQ(SenderPolicy::replyIdentity(unrelated, account, unflagged).email, " ASA@example.se");
    // Now neither a flag nor the account's address can decide, and the first remaining row is
    // used.
    unflagged.pop_back();
    EXPECT_EQ(SenderPolicy::replyIdentity(unrelated, account, unflagged).email, "info@example.se");

    // No identity rows at all: one made from the account.
    EXPECT_EQ(SenderPolicy::replyIdentity(unrelated, account, {identity(2, "asa@gmail.com", true)}),
        (Identity{.id = std::nullopt,
            .accountId = 1,
            .email = "asa@example.se",
            .name = "Åsa Berg",
            .signatureId = std::nullopt,
            .isDefault = true,
            .source = IdentitySource::provider}));
}

TEST_F(SenderChoiceTest, ANewMessageStartsFromTheActivePreferredAccount)
{
    // The paused copy keeps id 1, so a preference for account 1 still finds it and has to be
    // passed over because of its status.
    Account paused = account;
    paused.status = AccountStatus::paused;
    EXPECT_EQ(SenderPolicy::newMessageIdentity(1, {account, other}, identities)->email, "info@example.se");
    EXPECT_EQ(SenderPolicy::newMessageIdentity(2, {account, other}, identities)->email, "asa@gmail.com");
    // Without a preference the first active account in the list is used.
    EXPECT_EQ(SenderPolicy::newMessageIdentity(std::nullopt, {account, other}, identities)->email, "info@example.se");
    EXPECT_EQ(SenderPolicy::newMessageIdentity(1, {paused, other}, identities)->email, "asa@gmail.com");
    EXPECT_EQ(SenderPolicy::newMessageIdentity(1, {paused}, identities), std::nullopt);
    EXPECT_EQ(SenderPolicy::newMessageIdentity(1, {}, identities), std::nullopt);
    Account unsaved = account;
    // The account is active and identities exist, but without an id none can be tied to it, so
    // there is no result.
    unsaved.id = std::nullopt;
    EXPECT_EQ(SenderPolicy::newMessageIdentity(std::nullopt, {unsaved}, identities), std::nullopt);

    // No default flag: the first, never the account-address match.
    const std::vector<Identity> unflagged{identity(1, "info@example.se"), identity(1, "asa@example.se")};
    // This differs from a reply, where a row with the account's address ranks above the first row.
    EXPECT_EQ(SenderPolicy::newMessageIdentity(1, {account}, unflagged)->email, "info@example.se");
    // With no rows an identity is made from the account and marked as default, as for replies.
    EXPECT_EQ(SenderPolicy::newMessageIdentity(1, {account}, {})->email, "asa@example.se");
    EXPECT_TRUE(SenderPolicy::newMessageIdentity(1, {account}, {})->isDefault);
}

TEST_F(SenderChoiceTest, ReplyRecipients)
{
    const std::set<std::string> own{"asa@example.se", "info@example.se"};
    struct Case {
        std::string name;
        Message parent;
        bool all;
        // In the expected values the first list is To and the second is Cc.
        SenderPolicy::Recipients expected;
    };
    Message withReplyTo = parent("bo@x.se", {to("asa@example.se"), to("cy@x.se")}, {to("dag@x.se")});
    // One of the two addresses is the account's own. It is removed, and the sender, To and Cc of
    // the parent do not appear in a plain reply.
    withReplyTo.replyTo = {to("list@x.se", "Lista"), to("ASA@example.se")};
    Message replyToOwn = parent("bo@x.se", {to("cy@x.se")});
    // Removing the own address here would leave the reply without a recipient, so it is kept.
    replyToOwn.replyTo = {to("info@example.se")};
    const std::vector<Case> cases{
        {"reply to someone: the sender with its name", parent("bo@x.se", {to("asa@example.se"), to("cy@x.se")}), false,
            {{to("bo@x.se", "Bo")}, {}}},
        {"reply all: other To recipients join, own ones do not",
            parent("bo@x.se", {to("asa@example.se"), to("cy@x.se")}, {to("Info@example.se"), to("dag@x.se")}), true,
            {{to("bo@x.se", "Bo"), to("cy@x.se")}, {to("dag@x.se")}}},
        {"Reply-To replaces the sender, without own addresses", withReplyTo, false, {{to("list@x.se", "Lista")}, {}}},
        {"Reply-To of own addresses only is kept", replyToOwn, false, {{to("info@example.se")}, {}}},
        {"reply to own mail: its To list whole", parent("asa@example.se", {to("cy@x.se"), to("info@example.se")}),
            false, {{to("cy@x.se"), to("info@example.se")}, {}}},
        {"reply all to own mail adds Cc without own addresses",
            parent("asa@example.se", {to("cy@x.se")}, {to("info@example.se"), to("dag@x.se")}), true,
            {{to("cy@x.se")}, {to("dag@x.se")}}},
        {"own mail to oneself keeps the own address", parent("asa@example.se", {to("Asa@Example.se")}), false,
            {{to("Asa@Example.se")}, {}}},
        {"an address stands once, at its first place, with its first name",
            parent(
                "bo@x.se", {to("cy@x.se", "Cy"), to("CY@x.se", "Other"), to("bo@x.se")}, {to("cy@x.se"), to("e@x.se")}),
            true, {{to("bo@x.se", "Bo"), to("cy@x.se", "Cy")}, {to("e@x.se")}}},
        {"blank addresses are dropped", parent("bo@x.se", {to(" "), to("")}, {to("\n")}), true,
            {{to("bo@x.se", "Bo")}, {}}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(SenderPolicy::replyRecipients(each.parent, each.all, own), each.expected);
    }
}

TEST_F(SenderChoiceTest, WarnsAboutAnotherAccountBeforeAnotherAddress)
{
    using Warning = SenderPolicy::Warning;
    const Identity expected = identity(1, "Info@Example.se");
    EXPECT_EQ(SenderPolicy::warning(identity(1, "x@y.se"), std::nullopt), std::nullopt);
    // The address is the same apart from case, so the account alone causes the warning. The
    // warning carries the expected address in its stored spelling.
    EXPECT_EQ(SenderPolicy::warning(identity(2, "info@example.se"), expected),
        (Warning{Warning::Case::otherAccount, "Info@Example.se"}));
    EXPECT_EQ(SenderPolicy::warning(identity(1, "sales@example.se"), expected),
        (Warning{Warning::Case::otherAddress, "Info@Example.se"}));
    // Name and default flag differ as well, yet nothing is reported: account and normalized
    // address are what count.
    Identity sameAddress = identity(1, " info@EXAMPLE.se");
    sameAddress.name = "Another name";
    sameAddress.isDefault = true;
    EXPECT_EQ(SenderPolicy::warning(sameAddress, expected), std::nullopt);
}

TEST_F(StoredSenderTest, AllIdentitiesByAccountDefaultsFirst)
{
    const auto first = addAccount("asa@example.se");
    const auto second = addAccount("bo@example.com");
    // Rows go in out of order on purpose. The second account's row is added first and z before a,
    // so the expected order cannot come from insertion; within the first account m leads because
    // it is the default.
    addIdentity(second, "b@example.com");
    addIdentity(first, "z@example.se");
    addIdentity(first, "m@example.se", true);
    addIdentity(first, "a@example.se");
    std::vector<std::string> order;
    for (const Identity& identity : SenderPolicyStore(store).allIdentities()) {
        order.push_back(identity.email);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"m@example.se", "a@example.se", "z@example.se", "b@example.com"}));
}

}  // namespace
}  // namespace corvane
