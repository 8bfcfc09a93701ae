#pragma once

#include "Providers/IMAP/IMAPSync.h"
#include "Security/KeychainStore.h"

#include <string>

namespace corvane::IMAPCredentials {

// The engine's credentials source over the keychain: at each connect it reads the password
// stored under `itemName` and pairs it with `username`. A keychain error is thrown unchanged;
// no stored password throws MailServerError wrongPassword, so the account asks for sign-in.
IMAPSync::CredentialsSource fromKeychain(KeychainStore keychain, std::string itemName, std::string username);

}  // namespace corvane::IMAPCredentials
