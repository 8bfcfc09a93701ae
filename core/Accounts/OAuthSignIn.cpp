/*
 * Runs a browser sign-in for Gmail or Microsoft and turns the result into a stored account. The
 * public methods pick the provider and wrap its connect function in a connector; run does the
 * shared work of authorising, exchanging the code for tokens, calling the connector, dropping the
 * old engine and triggering a sync. Errors up to and including the connector pass through
 * translate, so callers see a small set of exception types. The engine is dropped only after the
 * connector has succeeded, so a failed renewal leaves the present one in place.
 */
#include "Accounts/OAuthSignIn.h"

#include "Accounts/AccountPalette.h"
#include "Accounts/AddAccountError.h"
#include "Auth/OAuthClient.h"
#include "Auth/OAuthError.h"
#include "CoreModel/EnumRawValues.h"
#include "Platform/CancellationError.h"
#include "Platform/Log.h"
#include "Providers/Gmail/GmailAPI.h"
#include "Providers/Gmail/GmailAccounts.h"
#include "Providers/Graph/MicrosoftAccounts.h"
#include "Sync/EngineRegistry.h"
#include "Sync/ErrorCode.h"
#include "Sync/SyncCoordinator.h"

#include <utility>

namespace corvane {

namespace {

constexpr std::string_view logCategory = "sync";

}  // namespace

OAuthSignIn::OAuthSignIn(
    MailStore store, TokenVault vault, SyncCoordinator& coordinator, EngineRegistry& engines, Options options)
    : store_(std::move(store))
    , vault_(std::move(vault))
    , coordinator_(coordinator)
    , engines_(engines)
    , options_(std::move(options))
{
}

Account OAuthSignIn::connectGmail(
    const WebAuthenticationSession::OpenURL& openURL, const std::optional<Account>& reauth, std::stop_token stop) const
{
    if (!options_.google.oauth) {
        throw AddAccountError::notConfigured();
    }
    // An empty apiBase selects Gmail's production root. The connector captures this local by
    // reference, which holds because run calls the connector before it returns and does not keep
    // it.
    const std::string base
        = options_.google.apiBase.empty() ? std::string(GmailAPI::productionBase) : options_.google.apiBase;
    return run(
        *options_.google.oauth, openURL, reauth,
        [this, &base](const OAuthTokens& tokens, const std::optional<std::string>& expected, const std::string& color,
            std::stop_token connecting) {
            return GmailAccounts::connect(
                tokens, store_, vault_, options_.http, expected, color, std::move(connecting), base);
        },
        std::move(stop));
}

Account OAuthSignIn::connectMicrosoft(
    const WebAuthenticationSession::OpenURL& openURL, const std::optional<Account>& reauth, std::stop_token stop) const
{
    if (!options_.microsoft.oauth) {
        throw AddAccountError::notConfigured();
    }
    return run(
        *options_.microsoft.oauth, openURL, reauth,
        [this](const OAuthTokens& tokens, const std::optional<std::string>& expected, const std::string& color,
            std::stop_token connecting) {
            // The Microsoft base is passed on as configured, even when empty; unlike for Gmail, no
            // default is filled in here.
            return MicrosoftAccounts::connect(tokens, store_, vault_, options_.http, expected, color,
                std::move(connecting), options_.microsoft.apiBase);
        },
        std::move(stop));
}

Account OAuthSignIn::connect(
    const Account& account, const WebAuthenticationSession::OpenURL& openURL, std::stop_token stop) const
{
    // Password accounts have no browser sign-in, so both of their kinds leave the switch and reach
    // the throw below.
    switch (account.kind) {
    case AccountKind::gmail:
        return connectGmail(openURL, account, std::move(stop));
    case AccountKind::graph:
        return connectMicrosoft(openURL, account, std::move(stop));
    case AccountKind::imap:
    case AccountKind::icloud:
        break;
    }
    throw AddAccountError::notConfigured();
}

Account OAuthSignIn::run(const OAuthProvider& provider, const WebAuthenticationSession::OpenURL& openURL,
    const std::optional<Account>& reauth, const Connector& connector, std::stop_token stop) const
{
    // For a renewal this address is used twice: as the hint when the browser opens and as the
    // mailbox the connector must find. For a new account it is empty and no mailbox is demanded.
    const std::optional<std::string> expected = reauth ? std::optional(reauth->email) : std::nullopt;
    OAuthAccounts::Connected connected;
    try {
        // Options::clock has no default value, so whoever builds the options must set it before a
        // sign-in runs.
        const Clock& clock = *options_.clock;
        OAuthTokens tokens;
        {
            // The code and the verifier live only until the exchange.
            const WebAuthenticationSession::Grant grant = WebAuthenticationSession::authorize(
                provider, expected, openURL, clock, clock.now() + options_.timeout, stop);
            // The exchange needs the request that belongs to the code, so both are taken from the
            // same grant.
            tokens = OAuthClient(provider, options_.http).exchange(grant.code, grant.request, clock.now(), stop);
        }
        // The colour is worked out before the connector runs, so a new account is not yet among
        // those counted.
        connected = connector(tokens, expected, colorFor(reauth), stop);
    } catch (...) {
        // Whatever went wrong in the steps above leaves as one of the types translate returns.
        std::rethrow_exception(translate(std::current_exception()));
    }

    const std::int64_t id = *connected.account.id;
    // The next engine is built with the new tokens; the coordinator keeps its state.
    engines_.drop(id);
    Log::info(logCategory,
        "Konto " + std::to_string(id) + " anslutet (" + std::string(toString(connected.account.kind))
            + ", nytt: " + (connected.isNew ? "1" : "0") + ")");
    coordinator_.trigger(id, true);
    // The account is a member of a local variable, which a plain return would copy; the move
    // avoids that.
    return std::move(connected.account);
}

std::string OAuthSignIn::colorFor(const std::optional<Account>& reauth) const
{
    // A renewed account passes on its stored colour as it stands, even an empty one.
    return reauth ? reauth->color : AccountPalette::nextColor(store_);
}

std::exception_ptr OAuthSignIn::translate(std::exception_ptr error)
{
    try {
        // Rethrowing is the way to sort a stored exception by its type. The pointer must not be
        // null, as rethrowing a null one is undefined.
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return error;
    } catch (const AddAccountError&) {
        return error;
    } catch (const OAuthError& failure) {
        // Just two kinds of OAuthError are mapped here. The others leave the handler without
        // returning and reach the logging at the end, as do exceptions of unknown type.
        if (failure.kind() == OAuthError::Case::cancelled) {
            return std::make_exception_ptr(CancellationError());
        }
        if (failure.kind() == OAuthError::Case::adminConsentRequired) {
            return std::make_exception_ptr(AddAccountError::adminConsentRequired());
        }
    } catch (const OAuthAccounts::DifferentAccount& different) {
        return std::make_exception_ptr(AddAccountError::differentAccount(different.expected(), different.actual()));
    } catch (...) {
    }
    Log::error(logCategory, "Inloggning misslyckades: " + errorCode(error));
    return std::make_exception_ptr(AddAccountError::failed());
}

}  // namespace corvane
