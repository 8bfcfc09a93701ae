#pragma once

#include "Auth/HTTPTransport.h"
#include "Auth/OAuthProvider.h"
#include "Auth/OAuthTokens.h"
#include "Auth/TokenVault.h"
#include "Auth/WebAuthenticationSession.h"
#include "CoreModel/Account.h"
#include "Platform/Clock.h"
#include "Providers/OAuthAccounts.h"
#include "Storage/MailStore.h"

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace corvane {

class EngineRegistry;
class SyncCoordinator;

// Adding a Gmail or Microsoft account, or renewing an existing one's authorisation, through the
// OAuth authorisation-code flow with PKCE in the system browser.
//
// The coordinator and the registry must outlive it. Its operations block on the browser, the
// provider, the keychain and the database writer: call them on a worker thread, never the GUI
// thread. They throw AddAccountError, or CancellationError when the user refused or the sign-in
// was stopped (a silent end); nothing is stored unless the sign-in succeeded.
class OAuthSignIn {
public:
    // Where one provider's sign-in and mail API are. Without `oauth` this build has no sign-in
    // for it. A build uses the providers' own hosts; only tests point them elsewhere.
    struct Endpoints {
        std::optional<OAuthProvider> oauth;
        // The REST root of the mail API; empty for the provider's own.
        std::string apiBase;
    };

    struct Options {
        Endpoints google;
        Endpoints microsoft;
        HTTPTransport http = HTTPTransport::shared();
        std::shared_ptr<const Clock> clock;
        // How long the browser has to come back.
        std::chrono::seconds timeout = std::chrono::minutes(10);
    };

    OAuthSignIn(
        MailStore store, TokenVault vault, SyncCoordinator& coordinator, EngineRegistry& engines, Options options);

    const Options& options() const noexcept { return options_; }
    bool isGoogleConfigured() const noexcept { return options_.google.oauth.has_value(); }
    bool isMicrosoftConfigured() const noexcept { return options_.microsoft.oauth.has_value(); }

    // A new Gmail account, or `reauth` again (its address is the login hint and must come back,
    // and its colour stays). notConfigured at once without a Google client.
    Account connectGmail(const WebAuthenticationSession::OpenURL& openURL, const std::optional<Account>& reauth,
        std::stop_token stop = {}) const;
    // The same with Microsoft.
    Account connectMicrosoft(const WebAuthenticationSession::OpenURL& openURL, const std::optional<Account>& reauth,
        std::stop_token stop = {}) const;
    // Renews the account's authorisation with its own provider; notConfigured for a password account.
    Account connect(
        const Account& account, const WebAuthenticationSession::OpenURL& openURL, std::stop_token stop = {}) const;

    // What a sign-in's failure becomes, first match wins: the user's refusal a CancellationError,
    // the organisation's consent adminConsentRequired, another mailbox differentAccount with both
    // addresses, AddAccountError and CancellationError unchanged; anything else is logged by its
    // code and becomes failed.
    static std::exception_ptr translate(std::exception_ptr error);

private:
    using Connector = std::function<OAuthAccounts::Connected(const OAuthTokens& tokens,
        const std::optional<std::string>& expectedEmail, const std::string& color, std::stop_token stop)>;

    Account run(const OAuthProvider& provider, const WebAuthenticationSession::OpenURL& openURL,
        const std::optional<Account>& reauth, const Connector& connector, std::stop_token stop) const;
    std::string colorFor(const std::optional<Account>& reauth) const;

    const MailStore store_;
    const TokenVault vault_;
    SyncCoordinator& coordinator_;
    EngineRegistry& engines_;
    const Options options_;
};

}  // namespace corvane
