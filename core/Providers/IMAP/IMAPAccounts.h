#pragma once

#include "CoreModel/Account.h"
#include "CoreModel/AccountKind.h"
#include "Providers/IMAP/IMAPAccountSettings.h"
#include "Providers/IMAP/IMAPClient.h"
#include "Providers/IMAP/MailCredentials.h"
#include "Providers/IMAP/ServerEndpoint.h"
#include "Security/KeychainStore.h"
#include "Storage/MailStore.h"

#include <functional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>

namespace corvane {

// Adding or updating a password-based account (kind imap or icloud): the settings the setup
// window fills in, the keychain name of the account's password, the login check against both
// servers and the write of the account with its password, servers and default identity.
namespace IMAPAccounts {

// Settings or a password that cannot be used, found before anything is contacted or written.
// Its text names the field, never a value.
class InvalidSettings : public std::invalid_argument {
public:
    enum class Field { kind, email, displayName, username, password, imapServer, smtpServer };

    explicit InvalidSettings(Field field);

    Field field() const noexcept { return field_; }

private:
    Field field_;
};

// Logs in with the given credentials, on any thread; returns when the login succeeded. Throws
// MailServerError, or CancellationError once `stop` is requested.
using SMTPCheck = std::function<void(const MailCredentials& credentials, std::stop_token stop)>;

// "password." + the kind's raw value + "." + the address in Unicode lower case. Pure.
std::string passwordKey(AccountKind kind, std::string_view email);

// Throws InvalidSettings: the kind is not imap or icloud; the address, user name or a host is
// empty or holds a control character; a port is 0; the display name holds a control character;
// the password holds CR, LF or NUL (none of which a login line can carry).
void validate(const Settings& settings, const std::string& password);

// Blocks on the network; run it on a worker thread. Logs in to `imap` (unconnected, for the
// settings' IMAP endpoint), lists its folders and disconnects; only then runs `smtpCheck` with
// the same credentials. The first error ends it and reaches the caller unchanged, so a refused
// IMAP login is MailServerError wrongPassword and the SMTP server is never contacted.
void verify(const Settings& settings, const std::string& password, IMAPClient& imap, const SMTPCheck& smtpCheck,
    std::stop_token stop = {});

// Blocks on the keychain and the database writer. Stores the password under passwordKey first;
// then, in one transaction, inserts the account (with `color`, the next sort position, status
// active) or updates the one of the same kind and address in any letter case (new display name,
// status active, problem cleared; its address, colour and order stay), replaces its server
// settings, and replaces its provider identities with one default identity for the address and
// display name (manual identities stay). A keychain failure writes nothing to the database; a
// database failure leaves the password stored, and saving again converges. A stop requested
// before the save starts throws CancellationError; once started it runs to the end. Returns the
// account as stored, with its id.
Account save(const Settings& settings, const std::string& password, const MailStore& store,
    const KeychainStore& keychain, const std::string& color, std::stop_token stop = {});

}  // namespace IMAPAccounts

}  // namespace corvane
