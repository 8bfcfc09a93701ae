/*
 * Adds or updates a password account in a fixed order: check both logins, save, clear what is
 * cached for the account, then ask for a sync. The check is a function handed to the constructor,
 * and networkCheck builds the one that talks to real servers. An error in the check or the save
 * leaves addIMAPAccount before the coordinator or the registry is touched.
 */
#include "Accounts/AccountSetup.h"

#include "Accounts/AccountPalette.h"
#include "CoreModel/EnumRawValues.h"
#include "Ingestion/Ingestion.h"
#include "Platform/Log.h"
#include "Sync/EngineRegistry.h"
#include "Sync/ErrorCode.h"
#include "Sync/SyncCoordinator.h"

#include <utility>

namespace corvane {

namespace {

constexpr std::string_view logCategory = "sync";

}  // namespace

AccountSetup::LoginCheck AccountSetup::networkCheck(NetworkIMAPClient::Options imap, NetworkSMTPClient::Options smtp)
{
    // The function owns its copies of the options, so it can be kept after networkCheck has
    // returned. It builds new clients on each call, so checks running at once share no connection
    // object.
    return [imap = std::move(imap), smtp = std::move(smtp)](
               const IMAPAccounts::Settings& settings, const std::string& password, std::stop_token stop) {
        NetworkIMAPClient imapClient(settings.imap, imap);
        const NetworkSMTPClient smtpClient(settings.smtp, smtp);
        IMAPAccounts::verify(
            settings, password, imapClient,
            [&smtpClient](
                const MailCredentials& credentials, std::stop_token check) { smtpClient.verify(credentials, check); },
            stop);
    };
}

AccountSetup::AccountSetup(
    MailStore store, KeychainStore keychain, SyncCoordinator& coordinator, EngineRegistry& engines, LoginCheck check)
    : store_(std::move(store))
    , keychain_(std::move(keychain))
    , coordinator_(coordinator)
    , engines_(engines)
    , check_(std::move(check))
{
}

Account AccountSetup::addIMAPAccount(
    const IMAPAccounts::Settings& settings, const std::string& password, std::stop_token stop) const
{
    Account saved;
    try {
        check_(settings, password, stop);
        // colorFor runs before the save, so it sees the accounts as they were and a new account
        // does not count its own row.
        saved = IMAPAccounts::save(settings, password, store_, keychain_, colorFor(settings), stop);
    } catch (...) {
        Log::error(logCategory, "Kunde inte lägga till kontot: " + errorCode(std::current_exception()));
        throw;
    }
    // Nothing of the account's earlier state may outlive the new settings and password.
    coordinator_.forget(*saved.id);
    engines_.drop(*saved.id);
    Log::info(
        logCategory, "Konto " + std::to_string(*saved.id) + " anslutet (" + std::string(toString(saved.kind)) + ")");
    // Comes after forget and drop, so the sync it asks for does not start from the state they
    // clear.
    coordinator_.trigger(*saved.id, true);
    return saved;
}

std::string AccountSetup::colorFor(const IMAPAccounts::Settings& settings) const
{
    try {
        // An account stored with an empty colour is treated like a new one and gets a palette
        // colour. A failed read also goes on to the palette.
        if (const auto same = Ingestion(store_).account(settings.kind, settings.email); same && !same->color.empty()) {
            return same->color;
        }
    } catch (...) {
        Log::warning(logCategory, "Kunde inte läsa kontots färg: " + errorCode(std::current_exception()));
    }
    return AccountPalette::nextColor(store_);
}

}  // namespace corvane
