/*
 * Keeps secrets in a map keyed by service and account, with one mutex around every access.
 * store(), lookup() and clear() first pass through check(), which throws while a failure is set
 * with failWith(); itemCount() and lookups() skip it, so a test can inspect the store during a
 * failure.
 */
#pragma once

#include "Platform/SecretStore.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace corvane::testing {

// A secret store in memory for the code above the keychain; it can be told to fail every call.
class InMemorySecretStore final : public SecretStore {
public:
    void store(const std::string& service, const std::string& account, const std::string& secret) override
    {
        std::lock_guard guard(mutex_);
        // Comes before the change, so a failing store leaves the old secret in place. Otherwise an
        // existing secret for the same pair is replaced.
        check();
        items_[{service, account}] = secret;
    }

    std::optional<std::string> lookup(const std::string& service, const std::string& account) override
    {
        std::lock_guard guard(mutex_);
        check();
        // Counts lookups that find nothing, but not those that check() made fail.
        ++lookups_;
        const auto item = items_.find({service, account});
        return item == items_.end() ? std::nullopt : std::optional(item->second);
    }

    void clear(const std::string& service, const std::string& account) override
    {
        std::lock_guard guard(mutex_);
        check();
        items_.erase({service, account});
    }

    void failWith(std::optional<SecretStoreError::Reason> reason)
    {
        // Stays in force for later calls until nullopt is passed; the stored items are kept.
        std::lock_guard guard(mutex_);
        failure_ = reason;
    }

    std::size_t itemCount() const
    {
        std::lock_guard guard(mutex_);
        return items_.size();
    }

    std::size_t lookups() const
    {
        std::lock_guard guard(mutex_);
        return lookups_;
    }

private:
    // Reads `failure_` without locking, so callers must hold `mutex_`.
    void check() const
    {
        if (failure_) {
            throw SecretStoreError(*failure_, "in-memory store told to fail");
        }
    }

    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::string> items_;
    std::optional<SecretStoreError::Reason> failure_;
    std::size_t lookups_ = 0;
};

}  // namespace corvane::testing
