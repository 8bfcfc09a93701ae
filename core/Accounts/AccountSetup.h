#pragma once

#include "CoreModel/Account.h"
#include "Providers/IMAP/IMAPAccounts.h"
#include "Providers/IMAP/NetworkIMAPClient.h"
#include "Providers/IMAP/NetworkSMTPClient.h"
#include "Security/KeychainStore.h"
#include "Storage/MailStore.h"

#include <functional>
#include <stop_token>
#include <string>

namespace corvane {

class EngineRegistry;
class SyncCoordinator;

// Adding or updating a password-based account (IMAP or iCloud) once both of its logins work.
//
// The coordinator and the registry must outlive it. Its one operation blocks on both servers, the
// keychain and the database writer: call it on a worker thread, never the GUI thread. Several may
// run at once.
class AccountSetup {
public:
    // Logs in to both servers of the settings with the password and returns when both took it;
    // throws the first server error unchanged, or CancellationError once `stop` is requested.
    using LoginCheck = std::function<void(
        const IMAPAccounts::Settings& settings, const std::string& password, std::stop_token stop)>;

    // The check over the network: an IMAP login with a folder listing, then the SMTP login
    // (IMAPAccounts::verify). Certificates are always verified; tests add their own root to the options.
    static LoginCheck networkCheck(NetworkIMAPClient::Options imap = {}, NetworkSMTPClient::Options smtp = {});

    AccountSetup(MailStore store, KeychainStore keychain, SyncCoordinator& coordinator, EngineRegistry& engines,
        LoginCheck check);

    // Checks the logins, then stores the password in the keychain and the account with its servers
    // and default identity (IMAPAccounts::save), and returns the saved account. An account of the
    // same kind and address in any letter case is updated and keeps its colour; a new one takes
    // AccountPalette::nextColor of all accounts (a failed read counts as none, logged). Then the
    // coordinator forgets the account's state and its engine is dropped and closed, so nothing of
    // the earlier settings or password survives, and a sync is made due at once. A failed check
    // stores nothing and touches neither the coordinator nor the engines. Errors of the check and the
    // save are logged by their code and reach the caller unchanged.
    Account addIMAPAccount(
        const IMAPAccounts::Settings& settings, const std::string& password, std::stop_token stop = {}) const;

private:
    std::string colorFor(const IMAPAccounts::Settings& settings) const;

    const MailStore store_;
    const KeychainStore keychain_;
    SyncCoordinator& coordinator_;
    EngineRegistry& engines_;
    const LoginCheck check_;
};

}  // namespace corvane
