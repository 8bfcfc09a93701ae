/*
 * Builds a short-lived Gmail client around a fresh access token, asks it for the mailbox address
 * and hands tokens and address on to be saved.
 */
#include "Providers/Gmail/GmailAccounts.h"

namespace corvane::GmailAccounts {

OAuthAccounts::Connected connect(const OAuthTokens& tokens, const MailStore& store, const TokenVault& vault,
    const HTTPTransport& http, const std::optional<std::string>& expectedEmail, const std::string& color,
    std::stop_token stop, const std::string& base)
{
    // Like the engine's own client, but holding only the fresh access token.
    const GmailAPI api(
        http, GmailAPI::defaultMaxRetries, std::nullopt,
        [token = tokens.accessToken](bool, std::stop_token) { return token; }, store.clock(), base);
    // The client gets the same token even when a refresh is forced, so one that Gmail rejects
    // throws here, before anything is saved.
    const std::string address = api.profile(stop).emailAddress;
    return OAuthAccounts::save(tokens, AccountKind::gmail, address, store, vault, expectedEmail, color);
}

}  // namespace corvane::GmailAccounts
