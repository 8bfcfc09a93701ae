#pragma once

#include "Auth/OAuthClient.h"
#include "Auth/OAuthTokens.h"
#include "Auth/TokenVault.h"
#include "CoreModel/AccountKind.h"
#include "Platform/Clock.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

namespace corvane {

// Hands out a valid access token for one OAuth account. It reads the token set from the vault
// once, keeps it, and refreshes it shortly before it expires or when a caller insists. Concurrent
// callers share one refresh: it runs on a thread of its own, so a caller that stops waiting does
// not stop it, and its outcome is written back (memory first, then the vault) even when nobody
// waits any more. Safe from any thread.
class AccessTokenSource {
public:
    AccessTokenSource(OAuthClient client, TokenVault vault, AccountKind kind, std::string email, const Clock& clock);
    // Stops a refresh in flight and waits for its thread.
    ~AccessTokenSource();
    AccessTokenSource(const AccessTokenSource&) = delete;
    AccessTokenSource& operator=(const AccessTokenSource&) = delete;

    // Blocks while a refresh runs. `force` asks for a refreshed token even when the one held still
    // looks valid (the server rejected it). Throws OAuthError revoked when nothing is stored, the
    // refresh's OAuthError, the vault's KeychainError or JsonCodingError, and CancellationError
    // when `stop` ends the wait (the refresh goes on).
    std::string accessToken(bool force, std::stop_token stop = {});

private:
    // One refresh and its outcome. Joiners read `tokens` or `error`; only the caller that
    // started it also hears of a failed save.
    struct Refresh {
        bool finished = false;
        std::optional<OAuthTokens> tokens;
        std::exception_ptr error;
        std::exception_ptr saveError;
    };

    void refresh(std::shared_ptr<Refresh> refresh, OAuthTokens current, std::stop_token stop);

    const OAuthClient client_;
    const TokenVault vault_;
    const AccountKind kind_;
    const std::string email_;
    const Clock& clock_;

    std::mutex mutex_;
    std::condition_variable_any finished_;
    std::optional<OAuthTokens> cached_;
    std::shared_ptr<Refresh> refreshing_;

    // Last, so it stops before the state it writes goes away.
    std::jthread refresher_;
};

}  // namespace corvane
