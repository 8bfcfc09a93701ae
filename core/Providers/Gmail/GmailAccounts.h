#pragma once

#include "Auth/HTTPTransport.h"
#include "Auth/OAuthTokens.h"
#include "Auth/TokenVault.h"
#include "CoreModel/Account.h"
#include "Providers/Gmail/GmailAPI.h"
#include "Storage/MailStore.h"

#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>

// Turning the tokens of a completed Google sign-in into a stored Gmail account.
namespace corvane::GmailAccounts {

// The account as saved, and whether this call created its row.
struct Connected {
    Account account;
    bool isNew = false;

    friend bool operator==(const Connected&, const Connected&) = default;
};

// The tokens open another mailbox than the account being signed in again. No text of its own:
// the application shows its own different-account failure.
class ConnectError : public std::runtime_error {
public:
    ConnectError(std::string expected, std::string actual);

    const std::string& expected() const noexcept { return expected_; }
    const std::string& actual() const noexcept { return actual_; }

private:
    std::string expected_;
    std::string actual_;
};

// Asks Gmail whose mailbox `tokens` open, refuses another address than `expectedEmail` (letter
// case aside) before storing anything, stores the tokens in `vault` under that address, then
// re-activates the account's row (clearing its problem) or creates one with `color`. Throws the
// client's errors, ConnectError, the keychain's and the store's errors. `base`: only tests point
// the client elsewhere.
Connected connect(const OAuthTokens& tokens, const MailStore& store, const TokenVault& vault, const HTTPTransport& http,
    const std::optional<std::string>& expectedEmail, const std::string& color, std::stop_token stop = {},
    const std::string& base = std::string(GmailAPI::productionBase));

}  // namespace corvane::GmailAccounts
