#pragma once

#include "App/MailService.h"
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

    // The machine's network, this build's engines, the Secret Service and the system clock.
    static Services system();
};

}  // namespace corvane
