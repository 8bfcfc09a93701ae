#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace corvane {

// A failure of the system's secret store. Its text comes from the store and the bus, never from
// a secret.
class SecretStoreError : public std::runtime_error {
public:
    enum class Reason {
        // No secret service is running or reachable.
        unavailable,
        // The collection is locked and could not be unlocked without the user.
        locked,
        failed,
    };

    SecretStoreError(Reason reason, const std::string& message)
        : std::runtime_error(message)
        , reason_(reason)
    {
    }

    Reason reason() const noexcept { return reason_; }

private:
    Reason reason_;
};

// Secrets at rest, one opaque byte string for each pair of the attributes `service` and `account`.
// Implementations are safe to call from any thread; each call blocks on the store.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // Creates the item or replaces the bytes of the existing one. Throws SecretStoreError.
    virtual void store(const std::string& service, const std::string& account, const std::string& secret) = 0;
    // Nothing when there is no such item. Throws SecretStoreError.
    virtual std::optional<std::string> lookup(const std::string& service, const std::string& account) = 0;
    // Succeeds also when there was no such item. Throws SecretStoreError.
    virtual void clear(const std::string& service, const std::string& account) = 0;
};

}  // namespace corvane
