#include "Providers/Graph/MicrosoftAccounts.h"

#include "Ingestion/Ingestion.h"
#include "Platform/Unicode.h"
#include "Providers/Graph/GraphAPI.h"
#include "Providers/Graph/GraphError.h"
#include "Storage/AccountStore.h"

#include <utility>

namespace corvane::MicrosoftAccounts {

namespace {

constexpr int maxRetries = 4;

}  // namespace

DifferentAccount::DifferentAccount(std::string expected, std::string actual)
    : std::runtime_error("differentAccount")
    , expected_(std::move(expected))
    , actual_(std::move(actual))
{
}

Connected connect(const OAuthTokens& tokens, const MailStore& store, const TokenVault& vault, HTTPTransport http,
    const std::optional<std::string>& expectedEmail, const std::string& color, std::stop_token stop,
    const std::string& base)
{
    // Only the fresh token: nothing to refresh, so a forced refresh asks for the same one.
    const GraphAPI api(
        std::move(http), maxRetries, std::nullopt,
        [token = tokens.accessToken](bool, std::stop_token) { return token; }, store.clock(),
        base.empty() ? std::string(GraphAPI::productionBase) : base);
    const std::optional<std::string> address = api.me(stop).primaryAddress();
    if (!address || address->empty()) {
        throw GraphError::invalidResponse();
    }
    if (expectedEmail && Unicode::lowercasedOrAscii(*expectedEmail) != Unicode::lowercasedOrAscii(*address)) {
        throw DifferentAccount(*expectedEmail, *address);
    }
    vault.save(tokens, AccountKind::graph, *address);

    const Ingestion ingestion(store);
    const AccountStore accounts(store);
    if (std::optional<Account> existing = ingestion.account(AccountKind::graph, *address)) {
        existing->status = AccountStatus::active;
        Account saved = accounts.save(std::move(*existing));
        ingestion.setProblem(std::nullopt, *saved.id);
        return Connected{.account = std::move(saved), .isNew = false};
    }
    Account account{.kind = AccountKind::graph,
        .email = *address,
        .displayName = *address,
        .color = color,
        .status = AccountStatus::active,
        .sortOrder = ingestion.nextAccountSortOrder(),
        .createdAt = store.clock().now()};
    return Connected{.account = accounts.save(std::move(account)), .isNew = true};
}

}  // namespace corvane::MicrosoftAccounts
