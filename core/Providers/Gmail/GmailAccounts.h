#pragma once

#include "Auth/HTTPTransport.h"
#include "Auth/OAuthTokens.h"
#include "Auth/TokenVault.h"
#include "CoreModel/Account.h"
#include "Providers/Gmail/GmailAPI.h"
#include "Providers/OAuthAccounts.h"
#include "Storage/MailStore.h"

#include <optional>
#include <stop_token>
#include <string>

// Turning the tokens of a completed Google sign-in into a stored Gmail account.
namespace corvane::GmailAccounts {

// Asks Gmail whose mailbox `tokens` open, refuses another address than `expectedEmail` (letter
// case aside) and stores the account (OAuthAccounts::save). Throws the client's errors,
// OAuthAccounts::DifferentAccount, the keychain's and the store's errors. `base`: only tests point
// the client elsewhere.
OAuthAccounts::Connected connect(const OAuthTokens& tokens, const MailStore& store, const TokenVault& vault,
    const HTTPTransport& http, const std::optional<std::string>& expectedEmail, const std::string& color,
    std::stop_token stop = {}, const std::string& base = std::string(GmailAPI::productionBase));

}  // namespace corvane::GmailAccounts
