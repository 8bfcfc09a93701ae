#include "Auth/AccessTokenSource.h"

#include "Auth/OAuthError.h"
#include "Platform/CancellationError.h"

namespace corvane {

AccessTokenSource::AccessTokenSource(
    OAuthClient client, TokenVault vault, AccountKind kind, std::string email, const Clock& clock)
    : client_(std::move(client))
    , vault_(std::move(vault))
    , kind_(kind)
    , email_(std::move(email))
    , clock_(clock)
{
}

AccessTokenSource::~AccessTokenSource()
{
    std::jthread refresher;
    {
        std::lock_guard guard(mutex_);
        refresher = std::move(refresher_);
    }
    // Its destructor requests stop, which cancels the request, and joins.
}

std::string AccessTokenSource::accessToken(bool force, std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    if (!cached_) {
        // Loaded under the lock, as the one state change it is: concurrent first callers wait for
        // it rather than each reading the keychain. A failed load leaves nothing cached.
        cached_ = vault_.load(kind_, email_);
    }
    if (!cached_) {
        throw OAuthError::revoked();
    }
    if (!force && !cached_->needsRefresh(clock_.now())) {
        return cached_->accessToken;
    }

    std::shared_ptr<Refresh> refresh = refreshing_;
    const bool joined = refresh != nullptr;
    if (!joined) {
        refresh = std::make_shared<Refresh>();
        refreshing_ = refresh;
        // The previous refresh has cleared its state and only returns from here on, so joining
        // it cannot wait for this lock.
        refresher_ = std::jthread([this, refresh, current = *cached_](std::stop_token refreshStop) mutable {
            this->refresh(std::move(refresh), current, std::move(refreshStop));
        });
    }

    clock_.waitUntil(lock, finished_, stop, Clock::distantFuture, [&refresh] { return refresh->finished; });
    if (!refresh->finished) {
        throw CancellationError();
    }
    if (refresh->error) {
        std::rethrow_exception(refresh->error);
    }
    if (!joined && refresh->saveError) {
        std::rethrow_exception(refresh->saveError);
    }
    return refresh->tokens->accessToken;
}

void AccessTokenSource::refresh(std::shared_ptr<Refresh> refresh, OAuthTokens current, std::stop_token stop)
{
    std::optional<OAuthTokens> fresh;
    std::exception_ptr error;
    try {
        fresh = client_.refresh(current, clock_.now(), stop);
    } catch (...) {
        // Handed to every waiting caller below.
        error = std::current_exception();
    }

    {
        std::lock_guard guard(mutex_);
        if (fresh) {
            // Memory first: should the vault refuse the set, later calls still use it.
            cached_ = fresh;
            try {
                vault_.save(*fresh, kind_, email_);
            } catch (...) {
                refresh->saveError = std::current_exception();
            }
        }
        refresh->tokens = std::move(fresh);
        refresh->error = std::move(error);
        refresh->finished = true;
        refreshing_.reset();
        // Let go of the shared state while the waiters cannot run yet, so that its last owner, and
        // with it the error a waiter may be handling, is always a waiter's thread.
        refresh.reset();
    }
    finished_.notify_all();
}

}  // namespace corvane
