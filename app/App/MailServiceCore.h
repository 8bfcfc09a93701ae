#pragma once

#include "Accounts/AccountRemoval.h"
#include "Accounts/AccountSetup.h"
#include "Accounts/OAuthSignIn.h"
#include "App/MailService.h"
#include "Automation/OneClickUnsubscriber.h"
#include "Storage/MailStore.h"
#include "Sync/EngineRegistry.h"
#include "Sync/SyncCoordinator.h"

namespace corvane {

// The core's parts the mail service runs, kept out of its header so that views see none of them.
struct MailService::Core {
    Core(MailService& service, MailStore store, Services services);

    const MailStore store;
    EngineRegistry engines;
    SyncCoordinator coordinator;
    const AccountSetup accountSetup;
    const AccountRemoval accountRemoval;
    const OAuthSignIn signIn;
    const WebAuthenticationSession::OpenURL openBrowser;
    const OneClickUnsubscriber oneClickUnsubscriber;
};

// The views' vocabulary for a coordinator status.
MailService::SyncStatus syncStatusFor(const SyncCoordinator::Status& status) noexcept;

}  // namespace corvane
