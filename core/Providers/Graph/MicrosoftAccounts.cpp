/*
 * Asks Graph who owns the mailbox behind a fresh access token, then passes the tokens and that
 * address to OAuthAccounts::save, which does the storing.
 */
#include "Providers/Graph/MicrosoftAccounts.h"

#include "Providers/Graph/GraphAPI.h"
#include "Providers/Graph/GraphError.h"

#include <utility>

namespace corvane::MicrosoftAccounts {

namespace {

constexpr int maxRetries = 4;

}  // namespace

OAuthAccounts::Connected connect(const OAuthTokens& tokens, const MailStore& store, const TokenVault& vault,
    HTTPTransport http, const std::optional<std::string>& expectedEmail, const std::string& color, std::stop_token stop,
    const std::string& base)
{
    // Only the fresh token: nothing to refresh, so a forced refresh asks for the same one.
    const GraphAPI api(
        std::move(http), maxRetries, std::nullopt,
        [token = tokens.accessToken](bool, std::stop_token) { return token; }, store.clock(),
        base.empty() ? std::string(GraphAPI::productionBase) : base);
    const std::optional<std::string> address = api.me(stop).primaryAddress();
    // A missing and an empty address are refused alike, and before save runs, so a sign-in whose
    // owner can't be named never reaches the store or the vault.
    if (!address || address->empty()) {
        throw GraphError::invalidResponse();
    }
    return OAuthAccounts::save(tokens, AccountKind::graph, *address, store, vault, expectedEmail, color);
}

}  // namespace corvane::MicrosoftAccounts
