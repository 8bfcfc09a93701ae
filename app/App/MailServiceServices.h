#pragma once

#include "Accounts/OAuthSignIn.h"
#include "App/MailService.h"
#include "Auth/WebAuthenticationSession.h"
#include "Automation/OneClickUnsubscriber.h"
#include "Platform/Clock.h"
#include "Platform/SecretStore.h"
#include "Providers/IMAP/NetworkIMAPClient.h"
#include "Providers/IMAP/NetworkSMTPClient.h"
#include "Sync/NetworkStatusSource.h"
#include "Sync/ProviderEngines.h"

#include <memory>

namespace corvane {

// What the mail service works with besides the store; the composition root and tests fill it in.
struct MailService::Services {
    std::shared_ptr<const NetworkStatusSource> network;
    ProviderEngines::Builder buildEngine;
    // The keychain's items; nothing means the Secret Service.
    std::shared_ptr<SecretStore> secrets;
    std::shared_ptr<const Clock> clock;
    // The clients that check a new account's logins; certificates are always verified, and
    // tests add their own root here.
    NetworkIMAPClient::Options verifyIMAP;
    NetworkSMTPClient::Options verifySMTP;
    // Where Google's and Microsoft's sign-in and mail APIs are; a provider without an OAuth client
    // has no sign-in, and its accounts get no engine and no revocation. The clock is the one above.
    OAuthSignIn::Options signIn;
    // Opens a sign-in page in the user's browser; called on the GUI thread. The program hands the
    // page to the desktop; tests follow it themselves.
    WebAuthenticationSession::OpenURL openBrowser;
    // Posts the one-click unsubscribes; tests put their own trust root and address rule here.
    OneClickUnsubscriber oneClickUnsubscriber = OneClickUnsubscriber::live();

    // The machine's network, this build's engines and OAuth clients at the providers' own hosts,
    // the Secret Service and the system clock; no browser.
    static Services system();
};

}  // namespace corvane
