#include "Providers/Gmail/GmailAccounts.h"

#include "Ingestion/Ingestion.h"
#include "Platform/Unicode.h"
#include "Storage/AccountStore.h"

#include <utility>

namespace corvane::GmailAccounts {

ConnectError::ConnectError(std::string expected, std::string actual)
    : std::runtime_error("differentAccount")
    , expected_(std::move(expected))
    , actual_(std::move(actual))
{
}

Connected connect(const OAuthTokens& tokens, const MailStore& store, const TokenVault& vault, const HTTPTransport& http,
    const std::optional<std::string>& expectedEmail, const std::string& color, std::stop_token stop,
    const std::string& base)
{
    // Like the engine's own client, but holding only the fresh access token.
    const GmailAPI api(
        http, GmailAPI::defaultMaxRetries, std::nullopt,
        [token = tokens.accessToken](bool, std::stop_token) { return token; }, store.clock(), base);
    const std::string address = api.profile(stop).emailAddress;
    if (expectedEmail && Unicode::lowercasedOrAscii(*expectedEmail) != Unicode::lowercasedOrAscii(address)) {
        throw ConnectError(*expectedEmail, address);
    }
    vault.save(tokens, AccountKind::gmail, address);

    const Ingestion ingestion(store);
    const AccountStore accounts(store);
    if (std::optional<Account> existing = ingestion.account(AccountKind::gmail, address)) {
        existing->status = AccountStatus::active;
        Account saved = accounts.save(std::move(*existing));
        ingestion.setProblem(std::nullopt, *saved.id);
        return Connected{.account = std::move(saved), .isNew = false};
    }
    Account account{
        .kind = AccountKind::gmail,
        .email = address,
        .displayName = address,
        .color = color,
        .status = AccountStatus::active,
        .sortOrder = ingestion.nextAccountSortOrder(),
        .createdAt = store.clock().now(),
    };
    return Connected{.account = accounts.save(std::move(account)), .isNew = true};
}

}  // namespace corvane::GmailAccounts
