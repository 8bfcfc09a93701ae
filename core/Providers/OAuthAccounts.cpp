/*
 * Completes a sign-in by storing its tokens and then reactivating the matching account or creating
 * one. The steps run from check to vault to account row, so a mismatch stores nothing and a
 * failing vault leaves the account rows untouched.
 */
#include "Providers/OAuthAccounts.h"

#include "Ingestion/Ingestion.h"
#include "Platform/Unicode.h"
#include "Storage/AccountStore.h"

#include <utility>

namespace corvane::OAuthAccounts {

DifferentAccount::DifferentAccount(std::string expected, std::string actual)
    : std::runtime_error("differentAccount")
    , expected_(std::move(expected))
    , actual_(std::move(actual))
{
}

Connected save(const OAuthTokens& tokens, AccountKind kind, const std::string& address, const MailStore& store,
    const TokenVault& vault, const std::optional<std::string>& expectedEmail, const std::string& color)
{
    // Without an expected address the check is skipped, and whichever mailbox signed in is
    // accepted.
    if (expectedEmail && Unicode::lowercasedOrAscii(*expectedEmail) != Unicode::lowercasedOrAscii(address)) {
        throw DifferentAccount(*expectedEmail, address);
    }
    vault.save(tokens, kind, address);

    const Ingestion ingestion(store);
    const AccountStore accounts(store);
    if (std::optional<Account> existing = ingestion.account(kind, address)) {
        existing->status = AccountStatus::active;
        Account saved = accounts.save(std::move(*existing));
        // Uses the id of the saved copy, because existing was moved from just above.
        ingestion.setProblem(std::nullopt, *saved.id);
        return Connected{.account = std::move(saved), .isNew = false};
    }
    Account account{
        .kind = kind,
        .email = address,
        .displayName = address,
        .color = color,
        .status = AccountStatus::active,
        .sortOrder = ingestion.nextAccountSortOrder(),
        .createdAt = store.clock().now(),
    };
    // The address doubles as the display name until something else sets one.
    return Connected{.account = accounts.save(std::move(account)), .isNew = true};
}

}  // namespace corvane::OAuthAccounts
