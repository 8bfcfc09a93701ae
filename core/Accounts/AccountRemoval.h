#pragma once

#include "Auth/HTTPTransport.h"
#include "Auth/OAuthProvider.h"
#include "CoreModel/Account.h"
#include "Security/KeychainStore.h"
#include "Storage/MailStore.h"

#include <optional>
#include <stop_token>

namespace corvane {

class EngineRegistry;
class SyncCoordinator;

// Removing an account of any kind with its data, its secrets and its engine.
//
// The coordinator and the registry must outlive it. Its one operation blocks on the coordinator,
// the engine's close, the database writer, the keychain and, for Gmail, the revocation request:
// call it on a worker thread, never the GUI thread.
class AccountRemoval {
public:
    // `google`: the configured Google client, through which a Gmail grant is revoked; nothing when
    // Google sign-in is not configured, and then nothing is revoked.
    AccountRemoval(MailStore store, KeychainStore keychain, SyncCoordinator& coordinator, EngineRegistry& engines,
        std::optional<OAuthProvider> google, HTTPTransport http = HTTPTransport::shared());

    // In order: the coordinator forgets the account and its engine is dropped and closed; its rows
    // are deleted (with all that hangs on them) and an engine a pass cached meanwhile is dropped
    // too; only then its password, or its Gmail grant (revoked) and its tokens, leave the keychain.
    // A failed row deletion is logged and thrown, and leaves the secrets in place so the account,
    // still listed, can log in; a failure with the secrets is logged and the removal still
    // succeeds. An account without an id is left alone. Removing twice is harmless.
    void removeAccount(const Account& account, std::stop_token stop = {}) const;

private:
    void removeSecrets(const Account& account, std::stop_token stop) const;

    const MailStore store_;
    const KeychainStore keychain_;
    SyncCoordinator& coordinator_;
    EngineRegistry& engines_;
    const std::optional<OAuthProvider> google_;
    const HTTPTransport http_;
};

}  // namespace corvane
