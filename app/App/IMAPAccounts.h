#pragma once

#include "CoreModel/AccountKind.h"
#include "Providers/IMAP/ServerEndpoint.h"

#include <string>
#include <string_view>

// What the mail service needs of IMAP and iCloud accounts before account setup lands: their
// stored settings as setup hands them over, and where their password lives in the keychain.
namespace corvane::IMAPAccounts {

struct Settings {
    std::string email;
    std::string displayName;
    AccountKind kind = AccountKind::imap;
    ServerEndpoint imap;
    ServerEndpoint smtp;
    std::string username;

    friend bool operator==(const Settings&, const Settings&) = default;
};

// The keychain account of an IMAP password: "password.<kind>.<address in lower case>".
std::string passwordKey(AccountKind kind, std::string_view email);

}  // namespace corvane::IMAPAccounts
