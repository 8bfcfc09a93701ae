/*
 * Runs the browser sign-ins as engine work. The connect methods each wrap one call on the core's
 * sign-in in a lambda and pass it to runSignIn(), which raises the adding-account flag, starts the
 * work and lowers the flag again in the callback that receives the result. The account itself
 * travels back through the caller's receiver and done. The configuration getters read the same
 * sign-in object.
 */
#include "App/MailService.h"

#include "App/MailServiceCore.h"

#include <QMetaObject>

#include <utility>

namespace corvane {

template <class SignIn>
void MailService::runSignIn(QObject* receiver, Done<Account> done, SignIn signIn)
{
    setAddingAccount(true);
    // The browser is the desktop's, so it opens from the GUI thread; the service outlives the
    // worker that asks for it.
    WebAuthenticationSession::OpenURL openURL = [this](const std::string& url) {
        // Queued, so the worker goes on without waiting for the page; Qt drops the call if the
        // service is destroyed before it runs.
        QMetaObject::invokeMethod(
            this,
            [this, url] {
                // The function may be unset, and calling an empty std::function throws.
                if (core_->openBrowser) {
                    core_->openBrowser(url);
                }
            },
            Qt::QueuedConnection);
    };
    runEngineWork<Account>(
        receiver, std::move(done),
        [this, signIn = std::move(signIn), openURL = std::move(openURL)](
            std::stop_token stop) { return signIn(core_->signIn, openURL, stop); },
        [this](const AsyncResult<Account>&) { setAddingAccount(false); });
}

bool MailService::isGoogleConfigured() const noexcept
{
    return core_->signIn.isGoogleConfigured();
}

bool MailService::isMicrosoftConfigured() const noexcept
{
    return core_->signIn.isMicrosoftConfigured();
}

std::optional<std::string> MailService::microsoftClientId() const
{
    // Holds nothing when the provider has no OAuth client, so it is tested before the id is read.
    const auto& provider = core_->signIn.options().microsoft.oauth;
    return provider ? std::optional(provider->clientId) : std::nullopt;
}

void MailService::connectGmail(std::optional<Account> reauth, QObject* receiver, Done<Account> done)
{
    // The account is moved into the lambda, since the work may run after this call has returned.
    runSignIn(receiver, std::move(done),
        [reauth = std::move(reauth)](const OAuthSignIn& signIn, const WebAuthenticationSession::OpenURL& openURL,
            std::stop_token stop) { return signIn.connectGmail(openURL, reauth, std::move(stop)); });
}

void MailService::connectMicrosoft(std::optional<Account> reauth, QObject* receiver, Done<Account> done)
{
    runSignIn(receiver, std::move(done),
        [reauth = std::move(reauth)](const OAuthSignIn& signIn, const WebAuthenticationSession::OpenURL& openURL,
            std::stop_token stop) { return signIn.connectMicrosoft(openURL, reauth, std::move(stop)); });
}

void MailService::connect(const Account& account, QObject* receiver, Done<Account> done)
{
    runSignIn(receiver, std::move(done),
        [account](const OAuthSignIn& signIn, const WebAuthenticationSession::OpenURL& openURL, std::stop_token stop) {
            return signIn.connect(account, openURL, std::move(stop));
        });
}

}  // namespace corvane
