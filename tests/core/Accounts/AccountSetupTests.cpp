/*
 * Tests adding an IMAP account, from the login check through the saved row, password and server
 * settings to the engine and the coordinator. The fixture replaces the login check with a function
 * that records its input and can be made to fail. The tests cover a new account, one added again
 * under the same address, and failures, which must leave all of that state as it was.
 */
#include "Accounts/AccountSetup.h"

#include "AccountsTest.h"
#include "Ingestion/Ingestion.h"
#include "Providers/MailServerError.h"

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

class AccountSetupTest : public AccountsTest {
protected:
    // Only address and display name vary, so a test can compare the stored settings with a second
    // call of this function.
    static IMAPAccounts::Settings settings(const std::string& email, const std::string& name = "Anna Berg")
    {
        return IMAPAccounts::Settings{.email = email,
            .displayName = name,
            .kind = AccountKind::imap,
            .imap = {"imap.example.org", 993, ServerSecurity::tls},
            .smtp = {"smtp.example.org", 587, ServerSecurity::starttls},
            .username = "anna"};
    }

    // The logins the check was asked for, as "address password"; it fails with `checkError` when set.
    std::vector<std::string> checked;
    // Null lets the check pass. It is read at each call, so a test can set it after setup has been
    // constructed.
    std::exception_ptr checkError;
    const AccountSetup setup{store, keychain, coordinator, engines,
        [this](const IMAPAccounts::Settings& values, const std::string& password, std::stop_token) {
            // Recorded before the throw, so a failing check is listed too.
            checked.push_back(values.email + " " + password);
            if (checkError) {
                std::rethrow_exception(checkError);
            }
        }};
};

TEST_F(AccountSetupTest, ANewAccountIsCheckedSavedWithTheNextFreeColourAndMadeDueAtOnce)
{
    // With "indigo" and "teal" taken, the first free palette colour is "blue".
    addAccount(AccountKind::imap, "x@example.org", "indigo");
    addAccount(AccountKind::gmail, "y@example.org", "teal");

    const Account saved = setup.addIMAPAccount(settings("Anna@Example.org"), "hemligt");

    EXPECT_EQ(checked, std::vector<std::string>{"Anna@Example.org hemligt"});
    ASSERT_TRUE(saved.id);
    EXPECT_EQ(saved.color, "blue");
    EXPECT_EQ(Ingestion(store).account(*saved.id), saved);
    EXPECT_EQ(keychain.string("password.imap.anna@example.org"), "hemligt");
    EXPECT_EQ(engines.serverSettings(*saved.id), settings("Anna@Example.org"));
    const auto state = coordinator.state(*saved.id);
    ASSERT_TRUE(state);
    // A next sync in the distant past is already overdue, so the account need not wait for an
    // interval to pass.
    EXPECT_EQ(state->nextSync, Clock::distantPast);
    EXPECT_TRUE(state->queueDue);
}

TEST_F(AccountSetupTest, AddingAgainUpdatesTheAccountKeepsItsColourAndClosesTheOldEngine)
{
    const Account first = addAccount(AccountKind::imap, "anna@example.org", "pink");
    // The account was added without server settings, and no engine can be built until setup has
    // saved them.
    ASSERT_EQ(engines.engine(*first.id), nullptr) << "no server settings yet";
    setup.addIMAPAccount(settings("anna@example.org"), "fel");
    const auto old = engines.engine(*first.id);
    ASSERT_EQ(old, engine);
    // A second fake, so that the engine built after the update can be told from the old one, which
    // the variable old keeps alive for the check of its calls.
    engine = std::make_shared<FakeEngine>();

    // The capitals show that an existing account is matched without regard to case: the id and
    // colour stay, while the name and password are replaced.
    const Account again = setup.addIMAPAccount(settings("ANNA@example.org", "Anna B."), "rätt");

    EXPECT_EQ(again.id, first.id);
    EXPECT_EQ(again.color, "pink");
    EXPECT_EQ(again.displayName, "Anna B.");
    EXPECT_EQ(integer("SELECT COUNT(*) FROM account"), 1);
    EXPECT_EQ(keychain.string("password.imap.anna@example.org"), "rätt");
    EXPECT_EQ(static_cast<FakeEngine&>(*old).calls(), std::vector<std::string>{"close"});
    // Checked before the next engine() call, which builds and caches a new one.
    EXPECT_EQ(engines.cachedEngine(*first.id), nullptr);
    EXPECT_EQ(engines.engine(*first.id), engine);
}

TEST_F(AccountSetupTest, AFailedCheckOrSaveReachesTheCallerUnchangedAndLeavesEverythingAsItWas)
{
    // Stored directly, not through setup, so no password is in the keychain and any found later
    // was written by the failed attempt.
    const Account existing = addAccount(AccountKind::imap, "anna@example.org");
    Ingestion(store).saveServerConfig(ServerConfig{.accountId = *existing.id,
        .imapHost = "imap.example.org",
        .imapPort = 993,
        .smtpHost = "smtp.example.org",
        .smtpPort = 587,
        .smtpSecurity = ServerSecurity::starttls,
        .username = "anna"});
    // Puts an engine in the cache, so the checks below can show that a failure neither closes nor
    // replaces it.
    const auto cached = engines.engine(*existing.id);
    ASSERT_TRUE(cached);

    // Each case sets exactly one failure. In the second the login check passes, so the error
    // arises only when the password is to be stored.
    const struct {
        const char* name;
        std::exception_ptr check;
        std::optional<SecretStoreError::Reason> keychain;
    } cases[]{
        {"wrong password", std::make_exception_ptr(MailServerError::wrongPassword()), std::nullopt},
        {"keychain unavailable", nullptr, SecretStoreError::Reason::unavailable},
    };
    for (const auto& testCase : cases) {
        checkError = testCase.check;
        secrets->failWith(testCase.keychain);
        try {
            // The new name "Ny" would show up in the stored account if the failed attempt had
            // changed it.
            setup.addIMAPAccount(settings("anna@example.org", "Ny"), "hemligt");
            ADD_FAILURE() << testCase.name << ": no error";
        } catch (const MailServerError& error) {
            // Each handler first confirms that this case was meant to raise its kind of error, so
            // a mix-up between the two fails.
            EXPECT_TRUE(testCase.check) << testCase.name;
            EXPECT_EQ(error, MailServerError::wrongPassword()) << testCase.name;
        } catch (const KeychainStore::KeychainError& error) {
            EXPECT_TRUE(testCase.keychain) << testCase.name;
            EXPECT_EQ(error.status(), KeychainStore::KeychainError::notAvailable) << testCase.name;
        }
        // The secret store has to work again before the keychain is read below.
        secrets->failWith(std::nullopt);
        EXPECT_EQ(Ingestion(store).allAccounts(), std::vector<Account>{existing}) << testCase.name;
        EXPECT_EQ(keychain.string("password.imap.anna@example.org"), std::nullopt) << testCase.name;
        EXPECT_EQ(engines.cachedEngine(*existing.id), cached) << testCase.name;
        EXPECT_TRUE(engine->calls().empty()) << testCase.name;
        // No coordinator state means that the failed attempt did not make the account due.
        EXPECT_FALSE(coordinator.state(*existing.id)) << testCase.name;
    }
}

}  // namespace
}  // namespace corvane::testing
