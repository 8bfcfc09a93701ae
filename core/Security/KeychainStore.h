#pragma once

#include "CoreModel/Bytes.h"
#include "Platform/SecretStore.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvane {

// The program's only access to secrets at rest: one item for each account name under one service.
// OAuth token sets (JSON) and IMAP passwords (UTF-8) live here and nowhere else. It keeps no state
// and caches nothing, so it may be used from any thread; every call blocks on the secret service.
class KeychainStore {
public:
    class KeychainError : public std::runtime_error {
    public:
        enum class Case {
            unexpectedStatus,
            // The store answered without data, or data meant to be text is not UTF-8.
            invalidData,
        };

        // The secret service is not running or cannot be reached (errSecNotAvailable).
        static constexpr std::int32_t notAvailable = -25291;
        // The collection is locked and cannot be unlocked without the user (errSecInteractionNotAllowed).
        static constexpr std::int32_t interactionNotAllowed = -25308;
        // Any other refusal of the service (errSecInternalComponent).
        static constexpr std::int32_t internalComponent = -2070;

        // `message` names no secret; it tells a person what went wrong.
        static KeychainError unexpectedStatus(std::int32_t status, const std::string& message);
        static KeychainError invalidData();

        Case kind() const noexcept { return kind_; }
        // Only for unexpectedStatus.
        std::optional<std::int32_t> status() const noexcept { return status_; }
        // The case name, with the status in parentheses for unexpectedStatus ("unexpectedStatus(-25291)");
        // what() adds the service's own words.
        std::string textualForm() const;

        friend bool operator==(const KeychainError& lhs, const KeychainError& rhs) noexcept
        {
            return lhs.kind_ == rhs.kind_ && lhs.status_ == rhs.status_;
        }

    private:
        KeychainError(Case kind, std::optional<std::int32_t> status, const std::string& message);

        Case kind_;
        std::optional<std::int32_t> status_;
    };

    // `items` defaults to the system's Secret Service; tests of the code above pass a fake.
    explicit KeychainStore(std::string service, std::shared_ptr<SecretStore> items = nullptr);

    const std::string& service() const noexcept { return service_; }

    // Creates the item or replaces its data. Throws KeychainError; a failed set leaves what was there.
    void set(const Bytes& data, const std::string& account) const;
    void set(std::string_view text, const std::string& account) const;
    // Nothing when no item exists. Throws KeychainError.
    std::optional<Bytes> data(const std::string& account) const;
    // Nothing when no item exists; invalidData when the bytes are not UTF-8.
    std::optional<std::string> string(const std::string& account) const;
    // Succeeds also when there was no item. Throws KeychainError.
    void remove(const std::string& account) const;

private:
    std::string service_;
    std::shared_ptr<SecretStore> items_;
};

}  // namespace corvane
