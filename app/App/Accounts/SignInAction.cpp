/*
 * Decides whether an OAuth sign-in may start, starts it on the mail service and turns a failure
 * into alert state for a view to read. signIn() picks the service call; a failed result goes
 * through failed(), which raises either the consent alert or the error message, while a success
 * stores nothing here. The alerts stay until they are dismissed or overwritten. Views follow
 * changed() and read the getters again, since the signal carries no value.
 */
#include "App/Accounts/SignInAction.h"

#include "Accounts/AddAccountError.h"
#include "App/AppContext.h"
#include "App/MailService.h"
#include "Auth/MicrosoftErrors.h"
#include "Platform/CancellationError.h"

#include <utility>

namespace corvane {

SignInAction::Availability SignInAction::availability(const MailService* mail, Provider provider)
{
    if (!mail) {
        return {};
    }
    const bool configured = provider == Provider::gmail ? mail->isGoogleConfigured() : mail->isMicrosoftConfigured();
    if (!configured) {
        return {.enabled = false, .reason = qtTrId("account.error.notConfigured")};
    }
    return {.enabled = !mail->isAddingAccount(), .reason = {}};
}

// provider_ is declared before reauth_, so it is worked out from the parameter before that is
// moved away. Swapping the two fields would make it read a moved-from account.
SignInAction::SignInAction(AppContext& context, Provider provider, std::optional<Account> reauth, QObject* parent)
    : QObject(parent)
    , context_(context)
    , provider_(reauth && reauth->kind == AccountKind::graph ? Provider::microsoft : provider)
    , reauth_(std::move(reauth))
{
    // The mail service comes and goes with the database; its adding flag drives every button.
    const auto follow = [this] {
        // watched_ is a QPointer and turns null by itself when the service is destroyed. Comparing
        // first keeps one connection per service; a second one would emit changed() twice for each
        // change of the flag.
        if (watched_ != context_.mail()) {
            if (watched_) {
                disconnect(watched_, nullptr, this, nullptr);
            }
            watched_ = context_.mail();
            if (watched_) {
                QObject::connect(watched_, &MailService::isAddingAccountChanged, this, &SignInAction::changed);
            }
        }
        emit changed();
    };
    QObject::connect(&context_, &AppContext::stateChanged, this, follow);
    // A control made after the database opened gets no signal for that, so it connects at once.
    watched_ = context_.mail();
    if (watched_) {
        QObject::connect(watched_, &MailService::isAddingAccountChanged, this, &SignInAction::changed);
    }
}

QString SignInAction::title() const
{
    if (reauth_) {
        return qtTrId("account.reauth.button");
    }
    return provider_ == Provider::microsoft ? qtTrId("sidebar.addMicrosoft") : qtTrId("sidebar.addGmail");
}

SignInAction::Availability SignInAction::availability() const
{
    return availability(context_.mail(), provider_);
}

void SignInAction::signIn()
{
    MailService* mail = context_.mail();
    // Asked again at the moment of the click, so a second sign-in while one is running returns
    // without an alert.
    if (!mail || !availability().enabled) {
        return;
    }
    auto done = [this](AsyncResult<Account> result) {
        if (!result.succeeded()) {
            failed(result.error());
        }
    };
    if (reauth_) {
        mail->connect(*reauth_, this, std::move(done));
    } else if (provider_ == Provider::microsoft) {
        mail->connectMicrosoft(std::nullopt, this, std::move(done));
    } else {
        mail->connectGmail(std::nullopt, this, std::move(done));
    }
}

void SignInAction::failed(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AddAccountError& failure) {
        // Picked out before failureText(), which has a text for this case too and would raise the
        // error alert instead of the consent one.
        if (failure.kind() == AddAccountError::Case::adminConsentRequired) {
            adminConsent_ = true;
            emit changed();
            return;
        }
    } catch (...) {
    }
    // A cancellation gives no text, so an earlier message stays and nothing is emitted.
    if (std::optional<QString> text = failureText(error)) {
        errorMessage_ = std::move(text);
        emit changed();
    }
}

std::optional<QString> SignInAction::failureText(std::exception_ptr error)
{
    // An exception_ptr shows its type only when rethrown. The `failed` case and unknown types both
    // fall through to the general text at the end.
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return std::nullopt;
    } catch (const AddAccountError& failure) {
        switch (failure.kind()) {
        case AddAccountError::Case::notConfigured:
            return qtTrId("account.error.notConfigured");
        case AddAccountError::Case::differentAccount:
            // The two-argument arg() fills both places in one pass, so an address containing "%2"
            // is not itself filled in, as it would be by chained calls.
            return qtTrId("account.error.differentAccount ")
                .arg(QString::fromStdString(failure.expected()), QString::fromStdString(failure.actual()));
        case AddAccountError::Case::adminConsentRequired:
            return qtTrId("account.error.adminConsent");
        case AddAccountError::Case::failed:
            break;
        }
    } catch (...) {
    }
    return qtTrId("account.error.signInFailed");
}

void SignInAction::dismissError()
{
    if (errorMessage_) {
        errorMessage_.reset();
        emit changed();
    }
}

void SignInAction::dismissAdminConsent()
{
    if (adminConsent_) {
        adminConsent_ = false;
        emit changed();
    }
}

std::optional<QString> SignInAction::adminConsentLink() const
{
    const MailService* mail = context_.mail();
    const std::optional<std::string> clientId = mail ? mail->microsoftClientId() : std::nullopt;
    if (!clientId) {
        return std::nullopt;
    }
    // No single tenant is known here; "organizations" is Microsoft's name for any work or school
    // tenant.
    return QString::fromStdString(MicrosoftErrors::adminConsentURL(*clientId, "organizations"));
}

}  // namespace corvane
