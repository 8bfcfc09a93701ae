#pragma once

#include "Auth/OAuthTokens.h"
#include "CoreModel/AccountKind.h"
#include "Security/KeychainStore.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The keychain home of each OAuth account's token set, as the JSON of OAuthTokens under
// "oauth.<kind>.<address in lower case>".
class TokenVault {
public:
    explicit TokenVault(KeychainStore keychain);

    const KeychainStore& keychain() const noexcept { return keychain_; }

    static std::string key(AccountKind kind, std::string_view email);

    // Throws JsonCodingError or KeychainStore::KeychainError.
    void save(const OAuthTokens& tokens, AccountKind kind, std::string_view email) const;
    // Nothing when no item exists. Throws KeychainError, or JsonCodingError for a malformed item.
    std::optional<OAuthTokens> load(AccountKind kind, std::string_view email) const;
    // A missing item is no error. Throws KeychainError.
    void remove(AccountKind kind, std::string_view email) const;

private:
    KeychainStore keychain_;
};

}  // namespace corvane
