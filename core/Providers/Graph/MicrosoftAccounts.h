#pragma once

#include "Auth/HTTPTransport.h"
#include "Auth/OAuthTokens.h"
#include "Auth/TokenVault.h"
#include "CoreModel/Account.h"
#include "Platform/Clock.h"
#include "Providers/OAuthAccounts.h"
#include "Storage/MailStore.h"

#include <optional>
#include <stop_token>
#include <string>

// Turns the tokens of a finished Microsoft sign-in into a stored Graph account.
namespace corvane::MicrosoftAccounts {

// Reads the mailbox's owner with the fresh access token alone (GET "me"), refuses an address
// other than `expectedEmail` (any letter case) before anything is stored, saves the tokens under
// "oauth.graph." and the address in lower case, then finds the graph account of that address
// (making it active again and clearing its problem) or adds one coloured `color`. Blocks: not
// on the GUI thread. Throws GraphError (invalidResponse for a user without a usable address),
// OAuthAccounts::DifferentAccount, the keychain's and the store's errors. `base` is Graph's REST root.
OAuthAccounts::Connected connect(const OAuthTokens& tokens, const MailStore& store, const TokenVault& vault,
    HTTPTransport http, const std::optional<std::string>& expectedEmail, const std::string& color,
    std::stop_token stop = {}, const std::string& base = {});

}  // namespace corvane::MicrosoftAccounts
