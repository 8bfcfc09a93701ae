#include "App/MailService.h"
#include "Auth/TokenVault.h"
#include "FakeEngine.h"
#include "FakeNetworkStatus.h"
#include "InMemorySecretStore.h"
#include "QtEventLoop.h"
#include "Storage/AccountStore.h"
#include "Database/Connection.h"
#include "Database/DatabaseError.h"
#include "StoreTest.h"
#include "Ingestion/Ingestion.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

std::vector<Account> coloured(const std::vector<std::string>& colors)
{
    std::vector<Account> accounts;
    for (const std::string& color : colors) {
        accounts.push_back(Account{.email = "a" + std::to_string(accounts.size()) + "@example.org", .color = color});
    }
    return accounts;
}

TEST(MailServiceColorTest, NextColorIsTheFirstFreeOneAndThenCyclesByCount)
{
    const std::vector<std::string> palette{
        "indigo", "blue", "teal", "green", "amber", "orange", "red", "pink", "purple", "graphite"};
    std::vector<std::string> eleven = palette;
    eleven.push_back("teal");
    const struct {
        const char* name;
        std::vector<std::string> used;
        std::string expected;
    } cases[]{
        {"no accounts", {}, "indigo"},
        {"indigo and teal", {"indigo", "teal"}, "blue"},
        {"all ten", palette, "indigo"},
        {"eleven", eleven, "blue"},
        {"exact text only", {"Indigo", " blue"}, "indigo"},
        {"unknown colours", {"magenta", ""}, "indigo"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(MailService::nextColor(coloured(testCase.used)), testCase.expected) << testCase.name;
    }
}

class MailServiceRemovalTest : public StoreTest {
protected:
    static void SetUpTestSuite() { ensureApplication(); }

    void SetUp() override
    {
        service = std::make_unique<MailService>(store,
            MailService::Services{.network = std::make_shared<FakeNetworkStatus>(),
                .buildEngine = [this](const ProviderEngines::Request&) { return engine; },
                .secrets = secrets,
                .clock = clock});
    }

    Account addAccount(AccountKind kind, const std::string& email)
    {
        return AccountStore(store).save(
            Account{.kind = kind, .email = email, .color = "teal", .createdAt = clock->now()});
    }

    std::exception_ptr remove(const Account& account)
    {
        std::optional<AsyncResult<std::monostate>> result;
        service->removeAccount(account, nullptr, [&](AsyncResult<std::monostate> answer) { result.emplace(answer); });
        EXPECT_TRUE(processEventsUntil([&] { return result.has_value(); }));
        return result ? result->error() : std::make_exception_ptr(std::logic_error("no answer"));
    }

    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    const KeychainStore keychain{MailService::keychainService, secrets};
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    std::unique_ptr<MailService> service;
};

TEST_F(MailServiceRemovalTest, AFailedRowDeletionIsReportedAndKeepsTheAccountAndItsPassword)
{
    const Account account = addAccount(AccountKind::imap, "Anna@Example.org");
    const std::string key = IMAPAccounts::passwordKey(account.kind, account.email);
    keychain.set("hemligt", key);
    write([](Connection& db) {
        db.execute("CREATE TRIGGER keep_accounts BEFORE DELETE ON account BEGIN SELECT RAISE(ABORT, 'kept'); END");
    });

    const std::exception_ptr error = remove(account);
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), DatabaseError);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM account"), 1);
    EXPECT_EQ(keychain.string(key), "hemligt");

    // Once the database lets it go, the same removal succeeds and takes the password with it.
    write([](Connection& db) { db.execute("DROP TRIGGER keep_accounts"); });
    EXPECT_FALSE(remove(account));
    EXPECT_EQ(integer("SELECT COUNT(*) FROM account"), 0);
    EXPECT_EQ(keychain.string(key), std::nullopt);
}

TEST_F(MailServiceRemovalTest, RemovingTwiceIsHarmlessAndLeavesOtherAccountsAlone)
{
    const Account gmail = addAccount(AccountKind::gmail, "anna@gmail.com");
    const Account other = addAccount(AccountKind::imap, "bo@example.org");
    // Google sign-in is not configured in this build, so nothing is revoked.
    TokenVault(keychain).save(
        OAuthTokens{.accessToken = "a", .refreshToken = "r", .scope = "mail"}, gmail.kind, gmail.email);
    keychain.set("bos", IMAPAccounts::passwordKey(other.kind, other.email));
    ASSERT_TRUE(service->resolveEngine(*gmail.id));
    service->setSyncStatus({{*gmail.id, MailService::SyncStatus::failed}, {*other.id, MailService::SyncStatus::idle}});

    EXPECT_FALSE(remove(gmail));
    EXPECT_FALSE(remove(gmail));

    EXPECT_EQ(Ingestion(store).allAccounts(), std::vector<Account>{*Ingestion(store).account(*other.id)});
    EXPECT_EQ(keychain.string(TokenVault::key(gmail.kind, gmail.email)), std::nullopt);
    EXPECT_EQ(keychain.string(IMAPAccounts::passwordKey(other.kind, other.email)), "bos");
    EXPECT_EQ(service->syncStatus(),
        (std::map<std::int64_t, MailService::SyncStatus>{{*other.id, MailService::SyncStatus::idle}}));
    // The cached engine went with the account.
    engine = nullptr;
    EXPECT_EQ(service->resolveEngine(*gmail.id), nullptr);
}

TEST_F(MailServiceRemovalTest, AKeychainFailureAfterTheRowsAreGoneDoesNotFailTheRemoval)
{
    const Account account = addAccount(AccountKind::icloud, "anna@icloud.com");
    secrets->failWith(SecretStoreError::Reason::unavailable);
    EXPECT_FALSE(remove(account));
    EXPECT_EQ(integer("SELECT COUNT(*) FROM account"), 0);
}

TEST_F(MailServiceRemovalTest, AnAccountWithoutAnIdIsLeftAlone)
{
    addAccount(AccountKind::imap, "anna@example.org");
    EXPECT_FALSE(remove(Account{.kind = AccountKind::imap, .email = "anna@example.org"}));
    EXPECT_EQ(integer("SELECT COUNT(*) FROM account"), 1);
}

}  // namespace
}  // namespace corvane::testing
