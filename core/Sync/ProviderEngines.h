#pragma once

#include "Auth/HTTPTransport.h"
#include "Auth/OAuthProvider.h"
#include "Auth/TokenVault.h"
#include "CoreModel/Account.h"
#include "Providers/AccountSyncEngine.h"
#include "Providers/IMAP/IMAPAccounts.h"
#include "Providers/IMAP/IMAPSync.h"
#include "Providers/IMAP/NetworkIMAPClient.h"
#include "Providers/IMAP/NetworkSMTPClient.h"
#include "Storage/MailStore.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvane {

// How Gmail engines reach Google: without `oauth` this build has no Google sign-in and Gmail
// accounts get no engine. `base`: another REST root than Gmail's own, for tests.
struct GmailConnection {
    std::optional<OAuthProvider> oauth;
    HTTPTransport http = HTTPTransport::shared();
    std::optional<std::string> base;
};

// The one place where a provider engine is constructed for an account. The engine registry decides
// which account gets an engine and gathers what it needs; the builder only constructs. An engine is
// cheap to construct: it opens no connection before its first operation.
struct ProviderEngines {
    // Called by the engine whenever it logs in, on the engine's thread. Throws the keychain's
    // error, or MailServerError wrongPassword when no password is stored.
    using Credentials = IMAPSync::CredentialsSource;

    struct Request {
        Account account;
        MailStore store;
        // IMAP and iCloud accounts only: their stored server settings, whether the SMTP server
        // files sent mail itself (then the engine appends no copy to Sent), and their login.
        std::optional<IMAPAccounts::Settings> settings;
        bool serverSavesSent = false;
        Credentials credentials;
        // OAuth accounts only: the keychain home of their token set.
        std::optional<TokenVault> tokens;
    };

    // Nothing for an account that cannot have an engine (yet).
    using Builder = std::function<std::shared_ptr<AccountSyncEngine>(const Request& request)>;

    // The engines of this build. Each IMAP connection gets a new client made with `imap`, each
    // submission one made with `smtp` (certificates are always verified; tests add their own
    // root there).
    static Builder builder(
        NetworkIMAPClient::Options imap = {}, NetworkSMTPClient::Options smtp = {}, GmailConnection gmail = {});
};

}  // namespace corvane
