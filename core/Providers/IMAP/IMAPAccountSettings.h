#pragma once

#include "CoreModel/AccountKind.h"
#include "Providers/IMAP/ServerEndpoint.h"

#include <string>

namespace corvane::IMAPAccounts {

// The server settings of a password-based account (kind imap or icloud), as the setup window fills
// them in and the account's stored rows give them back.
struct Settings {
    // As typed; stored so on a new account.
    std::string email;
    // Also the sender name of the account's default identity.
    std::string displayName;
    AccountKind kind = AccountKind::imap;
    ServerEndpoint imap;
    ServerEndpoint smtp;
    // The login name for both servers.
    std::string username;

    friend bool operator==(const Settings&, const Settings&) = default;
};

}  // namespace corvane::IMAPAccounts
