#pragma once

#include "Auth/OAuthTokens.h"
#include "Auth/TokenVault.h"
#include "CoreModel/Account.h"
#include "CoreModel/AccountKind.h"
#include "Storage/MailStore.h"

#include <optional>
#include <stdexcept>
#include <string>

// What the Gmail and the Microsoft onboarding share once each has read whose mailbox the fresh
// tokens open: the check against the account being signed in again, and the stored account.
namespace corvane::OAuthAccounts {

// The account as saved, and whether this sign-in created its row.
struct Connected {
    Account account;
    bool isNew = false;

    friend bool operator==(const Connected&, const Connected&) = default;
};

// The sign-in belongs to another mailbox than the account being signed in again. No text of its
// own: the application shows its own different-account failure.
class DifferentAccount : public std::runtime_error {
public:
    DifferentAccount(std::string expected, std::string actual);

    const std::string& expected() const noexcept { return expected_; }
    const std::string& actual() const noexcept { return actual_; }

private:
    std::string expected_;
    std::string actual_;
};

// Refuses `address` when it is not `expectedEmail` (letter case aside) before storing anything,
// stores the tokens in `vault` under the kind and address, then makes the account of that kind and
// address active again and clears its problem, or adds one coloured `color`. Throws
// DifferentAccount, the keychain's and the store's errors.
Connected save(const OAuthTokens& tokens, AccountKind kind, const std::string& address, const MailStore& store,
    const TokenVault& vault, const std::optional<std::string>& expectedEmail, const std::string& color);

}  // namespace corvane::OAuthAccounts
