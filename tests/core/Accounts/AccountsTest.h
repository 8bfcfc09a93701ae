#pragma once

#include "FakeEngine.h"
#include "FakeNetworkStatus.h"
#include "InMemorySecretStore.h"
#include "Security/KeychainStore.h"
#include "Storage/AccountStore.h"
#include "StoreTest.h"
#include "Sync/EngineRegistry.h"
#include "Sync/SyncCoordinator.h"

#include <memory>
#include <string>

namespace corvane::testing {

// A store with an in-memory keychain, an engine registry whose every engine is `engine`, and a
// coordinator that is never started, so its state shows what a use case did to it.
class AccountsTest : public StoreTest {
protected:
    static constexpr const char* keychainService = "app.corvane.Corvane";

    Account addAccount(AccountKind kind, const std::string& email, const std::string& color = "teal")
    {
        return AccountStore(store).save(
            Account{.kind = kind, .email = email, .color = color, .createdAt = clock->now()});
    }

    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    const KeychainStore keychain{keychainService, secrets};
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    EngineRegistry engines{store, keychain,
        [this](const ProviderEngines::Request&) -> std::shared_ptr<AccountSyncEngine> { return engine; }};
    SyncCoordinator coordinator{store, SyncCoordinator::Policy{}, std::make_shared<FakeNetworkStatus>(),
        [this](std::int64_t accountId) { return engines.engine(accountId); }, {}, clock};
};

}  // namespace corvane::testing
