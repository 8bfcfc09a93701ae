#include "App/MailService.h"

#include "App/OAuthClients.h"
#include "Auth/HTTPTransport.h"
#include "Auth/OAuthClient.h"
#include "Auth/OAuthProvider.h"
#include "Auth/TokenVault.h"
#include "CVTokens.h"
#include "CoreModel/EnumRawValues.h"
#include "Platform/Log.h"
#include "Providers/AccountSyncEngine.h"
#include "Providers/IMAP/IMAPSync.h"
#include "Providers/IMAP/NetworkIMAPClient.h"
#include "Providers/IMAP/NetworkSMTPClient.h"
#include "Storage/AccountStore.h"
#include "Ingestion/Ingestion.h"

#include <algorithm>
#include <set>
#include <utility>

namespace corvane {

namespace {

constexpr std::string_view logCategory = "sync";

// Overwrites the text before its memory is given back, so a password does not linger in freed
// heap after the call that needed it.
void wipe(std::string& secret) noexcept
{
    std::fill(secret.begin(), secret.end(), '\0');
    secret.clear();
    secret.shrink_to_fit();
}

}  // namespace

std::string MailService::nextColor(const std::vector<Account>& existing)
{
    std::set<std::string_view> used;
    for (const Account& account : existing) {
        used.insert(account.color);
    }
    for (const std::string_view color : CVAccountColors::rawValues) {
        if (!used.contains(color)) {
            return std::string(color);
        }
    }
    return std::string(CVAccountColors::rawValues[existing.size() % CVAccountColors::rawValues.size()]);
}

void MailService::setAddingAccount(bool adding)
{
    if (isAddingAccount_ == adding) {
        return;
    }
    isAddingAccount_ = adding;
    emit isAddingAccountChanged();
}

void MailService::dropEngine(std::int64_t accountId)
{
    std::shared_ptr<AccountSyncEngine> engine;
    {
        std::lock_guard guard(enginesMutex_);
        if (const auto found = engines_.find(accountId); found != engines_.end()) {
            engine = std::move(found->second);
            engines_.erase(found);
        }
    }
    // Out of the cache first, so no caller gets the engine while its connection closes.
    if (auto* imap = dynamic_cast<IMAPSync*>(engine.get())) {
        imap->disconnect();
    }
}

void MailService::addIMAPAccount(
    IMAPAccounts::Settings settings, std::string password, QObject* receiver, Done<Account> done)
{
    setAddingAccount(true);
    // Shared, so that the copies the work queue may make all hold one buffer, wiped after use.
    auto secret = std::make_shared<std::string>(std::move(password));
    wipe(password);
    runEngineWork<Account>(
        receiver, std::move(done),
        [this, settings = std::move(settings), secret](std::stop_token stop) {
            struct Wipe {
                std::string& text;
                ~Wipe() { wipe(text); }
            } wipeAfterwards{*secret};

            NetworkIMAPClient imap(settings.imap, verifyIMAP_);
            const NetworkSMTPClient smtp(settings.smtp, verifySMTP_);
            IMAPAccounts::verify(
                settings, *secret, imap,
                [&smtp](const MailCredentials& credentials, std::stop_token check) { smtp.verify(credentials, check); },
                stop);

            std::string color;
            try {
                const Ingestion ingestion(store_);
                if (const auto same = ingestion.account(settings.kind, settings.email)) {
                    color = same->color;
                }
            } catch (...) {
                Log::warning(logCategory, "Kunde inte läsa kontots färg: " + code(std::current_exception()));
            }
            if (color.empty()) {
                std::vector<Account> accounts;
                try {
                    accounts = Ingestion(store_).allAccounts();
                } catch (...) {
                    Log::warning(logCategory, "Kunde inte läsa kontona: " + code(std::current_exception()));
                }
                color = nextColor(accounts);
            }

            Account saved = IMAPAccounts::save(settings, *secret, store_, keychain_, color, stop);
            // Nothing of the account's earlier state may outlive the new settings and password.
            coordinator_->forget(*saved.id);
            dropEngine(*saved.id);
            return saved;
        },
        [this](const AsyncResult<Account>& result) {
            if (result.succeeded()) {
                const Account& account = result.value();
                Log::info(logCategory,
                    "Konto " + std::to_string(*account.id) + " anslutet (" + std::string(toString(account.kind)) + ")");
                sync(*account.id);
            } else {
                Log::error(logCategory, "Kunde inte lägga till kontot: " + code(result.error()));
            }
            setAddingAccount(false);
        });
}

void MailService::removeAccount(const Account& account, QObject* receiver, Done<std::monostate> done)
{
    runEngineWork<std::monostate>(
        receiver, std::move(done),
        [this, account](std::stop_token stop) {
            if (!account.id) {
                return std::monostate{};
            }
            const std::int64_t id = *account.id;
            coordinator_->forget(id);
            dropEngine(id);

            // The rows go first: should that fail, the account stays listed and can still log in,
            // and the caller hears of it.
            AccountStore(store_).deleteAccount(id);
            // A pass that was under way may have cached a new engine meanwhile.
            dropEngine(id);

            const std::string idText = std::to_string(id);
            switch (account.kind) {
            case AccountKind::imap:
            case AccountKind::icloud:
                try {
                    keychain_.remove(IMAPAccounts::passwordKey(account.kind, account.email));
                } catch (...) {
                    Log::error(logCategory,
                        "Kunde inte ta bort lösenordet för konto " + idText + ": " + code(std::current_exception()));
                }
                break;
            case AccountKind::gmail:
                try {
                    const auto tokens = TokenVault(keychain_).load(account.kind, account.email);
                    if (tokens && OAuthClients::isGoogleConfigured()) {
                        const OAuthClient client(OAuthProvider::google(std::string(OAuthClients::googleClientId())),
                            HTTPTransport::shared());
                        client.revoke(*tokens, stop);
                    }
                } catch (...) {
                    Log::error(logCategory,
                        "Kunde inte återkalla behörigheten för konto " + idText + ": "
                            + code(std::current_exception()));
                }
                break;
            case AccountKind::graph:
                // Microsoft offers no revocation endpoint.
                break;
            }
            try {
                TokenVault(keychain_).remove(account.kind, account.email);
            } catch (...) {
                Log::error(logCategory,
                    "Kunde inte ta bort nycklarna för konto " + idText + ": " + code(std::current_exception()));
            }
            return std::monostate{};
        },
        [this, id = account.id](const AsyncResult<std::monostate>& result) {
            if (!id) {
                return;
            }
            if (!result.succeeded()) {
                Log::error(
                    logCategory, "Kunde inte ta bort konto " + std::to_string(*id) + ": " + code(result.error()));
                return;
            }
            if (syncStatus_.erase(*id) > 0) {
                emit syncStatusChanged();
            }
        });
}

}  // namespace corvane
