/*
 * Takes an account out of the running sync, then out of the database, then out of the keychain.
 * removeAccount does the first two steps and calls removeSecrets only once the rows are gone. The
 * two halves treat errors differently: a failed row deletion reaches the caller, while failures
 * with the secrets end in the log, so one of them does not keep the next secret from being
 * removed.
 */
#include "Accounts/AccountRemoval.h"

#include "Auth/OAuthClient.h"
#include "Auth/TokenVault.h"
#include "Platform/Log.h"
#include "Providers/IMAP/IMAPAccounts.h"
#include "Storage/AccountStore.h"
#include "Sync/EngineRegistry.h"
#include "Sync/ErrorCode.h"
#include "Sync/SyncCoordinator.h"

#include <string>
#include <utility>

namespace corvane {

AccountRemoval::AccountRemoval(MailStore store, KeychainStore keychain, SyncCoordinator& coordinator,
    EngineRegistry& engines, std::optional<OAuthProvider> google, HTTPTransport http)
    : store_(std::move(store))
    , keychain_(std::move(keychain))
    , coordinator_(coordinator)
    , engines_(engines)
    , google_(std::move(google))
    , http_(std::move(http))
{
}

void AccountRemoval::removeAccount(const Account& account, std::stop_token stop) const
{
    if (!account.id) {
        return;
    }
    const std::int64_t id = *account.id;
    coordinator_.forget(id);
    engines_.drop(id);

    // The rows go first: should that fail, the account stays listed and can still log in, and the
    // caller hears of it.
    try {
        AccountStore(store_).deleteAccount(id);
    } catch (...) {
        Log::error(Log::Category::sync,
            "Kunde inte ta bort " + Log::accountText(id) + ": " + errorCode(std::current_exception()));
        throw;
    }
    // A pass that was under way may have cached a new engine meanwhile.
    engines_.drop(id);
    removeSecrets(account, stop);
}

// Needs an account with an id, which removeAccount has checked. The kind and address come from the
// caller's copy, so the keychain entries can still be found although the row is already deleted.
void AccountRemoval::removeSecrets(const Account& account, std::stop_token stop) const
{
    // The log texts are built from the id, not from the mail address.
    const std::string accountText = Log::accountText(*account.id);
    switch (account.kind) {
    case AccountKind::imap:
    case AccountKind::icloud:
        try {
            keychain_.remove(IMAPAccounts::passwordKey(account.kind, account.email));
        } catch (...) {
            Log::error(Log::Category::sync,
                "Kunde inte ta bort lösenordet för " + accountText + ": " + errorCode(std::current_exception()));
        }
        break;
    case AccountKind::gmail:
        try {
            // The tokens have to be loaded and revoked before the removal further down, since
            // revoking needs them. Without stored tokens or a Google client this step is skipped.
            const auto tokens = TokenVault(keychain_).load(account.kind, account.email);
            if (tokens && google_) {
                OAuthClient(*google_, http_).revoke(*tokens, stop);
            }
        } catch (...) {
            Log::error(Log::Category::sync,
                "Kunde inte återkalla behörigheten för " + accountText + ": " + errorCode(std::current_exception()));
        }
        break;
    case AccountKind::graph:
        // Microsoft offers no revocation endpoint.
        break;
    }
    // Runs for every kind, also after a failed password removal or revocation, because those
    // errors were caught above.
    try {
        TokenVault(keychain_).remove(account.kind, account.email);
    } catch (...) {
        Log::error(Log::Category::sync,
            "Kunde inte ta bort nycklarna för " + accountText + ": " + errorCode(std::current_exception()));
    }
}

}  // namespace corvane
