/*
 * Exercises a registry that turns stored accounts into sync engines, caches them by account and
 * gives them up on drop or shutdown. The fixture writes accounts and server settings to the test
 * store, while its builder callback records each request and returns a fake engine or null.
 * Counting those requests tells a build from a cache hit or an early refusal. The last test uses
 * the application's own builder instead and checks the type of engine it makes.
 */
#include "Sync/EngineRegistry.h"

#include "FakeEngine.h"
#include "InMemorySecretStore.h"
#include "Ingestion/Ingestion.h"
#include "Providers/IMAP/IMAPSync.h"
#include "Providers/MailServerError.h"
#include "Storage/AccountStore.h"
#include "StoreTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace corvane::testing {
namespace {

// The registry's keychain and the direct calls on the secret store must share this name, or a
// password stored by a test would not be found.
constexpr const char* keychainService = "app.corvane.Corvane";

class EngineRegistryTest : public StoreTest {
protected:
    // The mixed-case default address matters: the keychain test saves it this way but stores the
    // password under the lower-case form.
    std::int64_t addAccount(AccountKind kind, const std::string& email = "Me@Example.com")
    {
        return *AccountStore(store)
                    .save(Account{.kind = kind, .email = email, .color = "teal", .createdAt = clock->now()})
                    .id;
    }

    // Only the SMTP port varies; the IMAP side stays at 993, so a test that passes a bad port is
    // testing the submission server's settings.
    void addServerConfig(
        std::int64_t account, const std::string& smtpHost = "smtp.example.com", std::int64_t port = 465)
    {
        Ingestion(store).saveServerConfig(ServerConfig{.accountId = account,
            .imapHost = "imap.example.com",
            .imapPort = 993,
            .smtpHost = smtpHost,
            .smtpPort = port,
            .username = "me"});
    }

    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    // When false, the builder returns null, as for an account it has no engine for.
    bool answer = true;
    // Filled before the answer is chosen, so refused attempts count too. It has no lock, so this
    // registry's builder must not run on several threads at once.
    std::vector<ProviderEngines::Request> requests;
    // Counts engines obtained, not attempts: one refusal followed by one success leaves it at 1.
    std::atomic<int> builtCount = 0;
    // Declared after the members its callbacks use, so they exist before it and outlive it.
    EngineRegistry registry{store, KeychainStore(keychainService, secrets),
        [this](const ProviderEngines::Request& request) -> std::shared_ptr<AccountSyncEngine> {
            requests.push_back(request);
            return answer ? engine : nullptr;
        },
        [this](std::int64_t) { ++builtCount; }};
};

// An unknown account and one lacking server settings are turned away before the builder is asked;
// a builder that returns null is asked again next time.
TEST_F(EngineRegistryTest, EngineIsBuiltOnceAndNothingIsCachedForAnAccountWithoutOne)
{
    EXPECT_EQ(registry.engine(4242), nullptr);
    EXPECT_TRUE(requests.empty());

    const auto account = addAccount(AccountKind::imap);
    EXPECT_EQ(registry.engine(account), nullptr) << "no server settings yet";
    EXPECT_TRUE(requests.empty());

    addServerConfig(account);
    answer = false;
    EXPECT_EQ(registry.engine(account), nullptr);
    EXPECT_EQ(registry.cachedEngine(account), nullptr);
    answer = true;
    const auto built = registry.engine(account);
    EXPECT_EQ(built, engine);
    EXPECT_EQ(registry.engine(account), built);
    EXPECT_EQ(registry.cachedEngine(account), built);
    ASSERT_EQ(requests.size(), 2u) << "tried again after the builder had none, then cached";
    EXPECT_EQ(builtCount, 1);
    EXPECT_EQ(requests.back().account.id, account);
    ASSERT_TRUE(requests.back().settings);
    // The saved settings name no security mode; the endpoint for port 993 is expected to come out
    // as TLS.
    EXPECT_EQ(requests.back().settings->imap, (ServerEndpoint{"imap.example.com", 993, ServerSecurity::tls}));
    EXPECT_EQ(requests.back().settings->username, "me");

    // A Gmail account needs no server settings: the builder is still asked, with the settings left
    // empty.
    const auto gmail = addAccount(AccountKind::gmail, "g@example.com");
    registry.engine(gmail);
    EXPECT_EQ(requests.back().account.id, gmail);
    EXPECT_FALSE(requests.back().settings);
}

TEST_F(EngineRegistryTest, ServerSettingsWithAPortOutOfRangeGiveNoEngine)
{
    // These lie just outside what 16 bits can hold: one below 0 and one above 65535.
    for (const std::int64_t port : {-1, 65536}) {
        const auto account = addAccount(AccountKind::imap, "p" + std::to_string(port) + "@example.com");
        addServerConfig(account, "smtp.example.com", port);
        EXPECT_EQ(registry.serverSettings(account), std::nullopt) << port;
        EXPECT_EQ(registry.engine(account), nullptr) << port;
    }
    EXPECT_TRUE(requests.empty());
}

// The accounts are all of the plain IMAP kind, so the flag can only come from the SMTP host. The
// whole name must match: a host that merely starts with smtp.gmail.com gives false.
TEST_F(EngineRegistryTest, GmailsSubmissionHostInAnyCaseMeansTheServerSavesSentMail)
{
    const std::vector<std::pair<std::string, bool>> cases{{"smtp.gmail.com", true}, {"SMTP.Gmail.COM", true},
        {"smtp.example.com", false}, {"smtp.gmail.com.evil", false}};
    int number = 0;
    for (const auto& [host, saves] : cases) {
        // Each case needs a new account, because a cached engine would send no request and the
        // check would read the previous case's.
        const auto account = addAccount(AccountKind::imap, "user" + std::to_string(++number) + "@example.com");
        addServerConfig(account, host);
        ASSERT_TRUE(registry.engine(account));
        EXPECT_EQ(requests.back().serverSavesSent, saves) << host;
    }
}

// The request carries a callback rather than a password. It looks in the keychain when called, so
// the same callback succeeds first and throws once the entry is cleared.
TEST_F(EngineRegistryTest, EngineLogsInWithTheKeychainPasswordAndFailsWithoutOne)
{
    const auto account = addAccount(AccountKind::icloud, "Me@Example.com");
    addServerConfig(account);
    secrets->store(keychainService, "password.icloud.me@example.com", "hemligt");
    ASSERT_TRUE(registry.engine(account));
    const auto credentials = requests.back().credentials;
    ASSERT_TRUE(credentials);
    // The user name comes from the server settings, not from the account's address.
    EXPECT_EQ(credentials(), (MailCredentials{.username = "me", .password = "hemligt"}));

    secrets->clear(keychainService, "password.icloud.me@example.com");
    try {
        credentials();
        FAIL() << "expected wrongPassword";
    } catch (const MailServerError& error) {
        EXPECT_EQ(error.kind(), MailServerError::Case::wrongPassword);
    }
}

TEST_F(EngineRegistryTest, ADroppedEngineIsClosedAndTheNextRequestBuildsAnother)
{
    const auto account = addAccount(AccountKind::gmail);
    const auto first = registry.engine(account);
    ASSERT_EQ(first, engine);

    // Swapped before the drop so that a rebuild is recognisable as a different object, while first
    // keeps the old engine alive for inspection.
    engine = std::make_shared<FakeEngine>();
    registry.drop(account);
    EXPECT_EQ(static_cast<FakeEngine&>(*first).calls(), std::vector<std::string>{"close"});
    EXPECT_EQ(registry.cachedEngine(account), nullptr);
    EXPECT_EQ(registry.engine(account), engine);

    // A second drop finds nothing left to close.
    registry.drop(account);
    registry.drop(account);
    EXPECT_EQ(engine->calls(), std::vector<std::string>{"close"});
}

TEST_F(EngineRegistryTest, ThreadsAskingAtOnceAllGetTheFirstEngineCached)
{
    const auto account = addAccount(AccountKind::gmail);
    // This builder makes a new engine per call, so threads that each kept their own build would
    // show up as different pointers. It also touches no fixture state, which the recording builder
    // does without a lock.
    EngineRegistry fresh{store, KeychainStore(keychainService, secrets),
        [](const ProviderEngines::Request&) -> std::shared_ptr<AccountSyncEngine> {
            return std::make_shared<FakeEngine>();
        }};
    // Sized up front, so each thread writes its own element and nothing is reallocated.
    std::vector<std::shared_ptr<AccountSyncEngine>> got(8);
    {
        // The inner scope joins the threads as the vector is destroyed, so every slot is written
        // before it is read.
        std::vector<std::jthread> threads;
        for (auto& slot : got) {
            threads.emplace_back([&] { slot = fresh.engine(account); });
        }
    }
    for (const auto& each : got) {
        ASSERT_TRUE(each);
        EXPECT_EQ(each, fresh.cachedEngine(account));
    }
}

TEST_F(EngineRegistryTest, AfterShutdownNoEngineIsHandedOutOrBuilt)
{
    const auto account = addAccount(AccountKind::gmail);
    ASSERT_TRUE(registry.engine(account));
    registry.shutdown();
    EXPECT_EQ(registry.cachedEngine(account), nullptr);
    EXPECT_EQ(registry.engine(account), nullptr);
    EXPECT_EQ(requests.size(), 1u);
    // Shutdown differs from drop here, which records a close call on the engine.
    EXPECT_TRUE(engine->calls().empty()) << "let go of, not closed";
}

TEST_F(EngineRegistryTest, ThisBuildGivesIMAPAndICloudAccountsWithServerSettingsAnIMAPEngine)
{
    // The engines the application builds; constructing one contacts no server.
    EngineRegistry real{store, KeychainStore(keychainService, secrets), ProviderEngines::builder()};

    const auto imap = addAccount(AccountKind::imap, "a@example.com");
    EXPECT_EQ(real.engine(imap), nullptr) << "no server settings";
    addServerConfig(imap);
    const auto built = real.engine(imap);
    ASSERT_TRUE(built);
    EXPECT_NE(dynamic_cast<IMAPSync*>(built.get()), nullptr);
    EXPECT_EQ(built->accountId(), imap);
    EXPECT_NE(built->folderManagement(), nullptr);
    EXPECT_EQ(real.engine(imap), built);

    const auto icloud = addAccount(AccountKind::icloud, "b@example.com");
    addServerConfig(icloud);
    // The cast gives null both for a missing engine and for one of another type, so one check
    // covers both.
    EXPECT_NE(dynamic_cast<IMAPSync*>(real.engine(icloud).get()), nullptr);

    for (const AccountKind kind : {AccountKind::gmail, AccountKind::graph}) {
        const auto other = addAccount(kind, "c@example.com");
        // Settings are saved here too, so the null result comes from the account kind and not from
        // missing settings.
        addServerConfig(other);
        EXPECT_EQ(real.engine(other), nullptr) << toString(kind);
    }
}

}  // namespace
}  // namespace corvane::testing
