/*
 * Builds a callable that owns its copies of the keychain store, item name and username and looks
 * the password up at every call, so a changed password needs no new source.
 */
#include "Providers/IMAP/IMAPCredentials.h"

#include "Providers/MailServerError.h"

#include <utility>

namespace corvane::IMAPCredentials {

IMAPSync::CredentialsSource fromKeychain(KeychainStore keychain, std::string itemName, std::string username)
{
    return [keychain = std::move(keychain), itemName = std::move(itemName), username = std::move(username)] {
        std::optional<std::string> password = keychain.string(itemName);
        if (!password) {
            throw MailServerError::wrongPassword();
        }
        return MailCredentials{username, std::move(*password)};
    };
}

}  // namespace corvane::IMAPCredentials
