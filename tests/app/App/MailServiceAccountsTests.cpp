/*
 * Checks what the mail service still holds for an account after its removal has failed and after
 * it has succeeded. The fixture builds the service over the test store with a fake network, fake
 * engines and secrets in memory. The one test makes the database refuse the deletion first, then
 * lifts that and removes the same account again.
 */
#include "App/MailService.h"
#include "App/MailServiceServices.h"
#include "Database/Connection.h"
#include "Database/DatabaseError.h"
#include "FakeEngine.h"
#include "FakeNetworkStatus.h"
#include "InMemorySecretStore.h"
#include "QtEventLoop.h"
#include "Storage/AccountStore.h"
#include "StoreTest.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace corvane::testing {
namespace {

// What the removal itself does is the core's test (AccountRemovalTests); here what the service
// keeps for the views.
class MailServiceRemovalTest : public StoreTest {
protected:
    static void SetUpTestSuite() { ensureApplication(); }

    void SetUp() override
    {
        service = std::make_unique<MailService>(store,
            MailService::Services{.network = std::make_shared<FakeNetworkStatus>(),
                .buildEngine = [](const ProviderEngines::Request&) { return std::make_shared<FakeEngine>(); },
                .secrets = std::make_shared<InMemorySecretStore>(),
                .clock = clock});
    }

    Account addAccount(AccountKind kind, const std::string& email)
    {
        return AccountStore(store).save(
            Account{.kind = kind, .email = email, .color = "teal", .createdAt = clock->now()});
    }

    // Waits for the asynchronous answer and hands back its error; a null pointer means the removal
    // succeeded. A missing answer becomes an error too, so it cannot pass for success.
    std::exception_ptr remove(const Account& account)
    {
        std::optional<AsyncResult<std::monostate>> result;
        service->removeAccount(account, nullptr, [&](AsyncResult<std::monostate> answer) { result.emplace(answer); });
        EXPECT_TRUE(processEventsUntil([&] { return result.has_value(); }));
        return result ? result->error() : std::make_exception_ptr(std::logic_error("no answer"));
    }

    std::unique_ptr<MailService> service;
};

TEST_F(MailServiceRemovalTest, TheRemovedAccountsSyncStatusGoesOnlyOnceItsRowsHaveGone)
{
    using SyncStatus = MailService::SyncStatus;
    const Account gmail = addAccount(AccountKind::gmail, "anna@gmail.com");
    const Account other = addAccount(AccountKind::imap, "bo@example.org");
    service->setSyncStatus({{*gmail.id, SyncStatus::failed}, {*other.id, SyncStatus::idle}});
    // The trigger aborts every delete on the account table, so the removal fails with a
    // DatabaseError and both statuses must stay.
    write([](Connection& db) {
        db.execute("CREATE TRIGGER keep_accounts BEFORE DELETE ON account BEGIN SELECT RAISE(ABORT, 'kept'); END");
    });

    const std::exception_ptr error = remove(gmail);
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), DatabaseError);
    EXPECT_EQ(service->syncStatus().size(), 2u);

    write([](Connection& db) { db.execute("DROP TRIGGER keep_accounts"); });
    EXPECT_FALSE(remove(gmail));
    // The other account's status survives, and no engine can be had for the removed id any more.
    EXPECT_EQ(service->syncStatus(), (std::map<std::int64_t, SyncStatus>{{*other.id, SyncStatus::idle}}));
    EXPECT_EQ(service->resolveEngine(*gmail.id), nullptr);
}

}  // namespace
}  // namespace corvane::testing
