/*
 * Stores token sets as JSON, one keychain item per account kind and address. Saving, loading and
 * removing all build the item's name with key(), so they meet at the same item however the address
 * is capitalised.
 */
#include "Auth/TokenVault.h"

#include "Platform/Unicode.h"

namespace corvane {

TokenVault::TokenVault(KeychainStore keychain)
    : keychain_(std::move(keychain))
{
}

std::string TokenVault::key(AccountKind kind, std::string_view email)
{
    // Text that is not UTF-8 is repaired first, so one address always gives one name.
    const std::string address = Unicode::utf8(Unicode::scalars(email));
    // When lower-casing yields nothing, the repaired address is used as it is.
    return "oauth." + std::string(toString(kind)) + "." + Unicode::lowercased(address).value_or(address);
}

void TokenVault::save(const OAuthTokens& tokens, AccountKind kind, std::string_view email) const
{
    keychain_.set(std::string_view(tokens.toJson()), key(kind, email));
}

std::optional<OAuthTokens> TokenVault::load(AccountKind kind, std::string_view email) const
{
    const std::optional<Bytes> stored = keychain_.data(key(kind, email));
    if (!stored) {
        return std::nullopt;
    }
    return OAuthTokens::fromJson(asStringView(*stored));
}

void TokenVault::remove(AccountKind kind, std::string_view email) const
{
    keychain_.remove(key(kind, email));
}

}  // namespace corvane
