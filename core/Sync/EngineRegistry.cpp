/*
 * Hands out one shared engine per account, building it the first time it is asked for. A request
 * checks the shutdown flag, then the cache, and only then reads the account row and, for IMAP and
 * iCloud, the server settings, before passing a filled-in request to the injected builder.
 * Failures on the way are turned into an empty result, so nothing is cached and a later request
 * starts over. The map is the state that threads share under the mutex; the shutdown flag is
 * atomic and read without it.
 */
#include "Sync/EngineRegistry.h"

#include "Ingestion/Ingestion.h"
#include "Platform/Ascii.h"
#include "Platform/Log.h"
#include "Providers/IMAP/IMAPCredentials.h"
#include "Sync/ErrorCode.h"

#include <limits>
#include <utility>

namespace corvane {

namespace {

// The range check has to come before the cast: 70000 narrowed to 16 bits would silently become
// port 4464. Zero passes.
std::optional<ServerEndpoint> endpoint(const std::string& host, std::int64_t port, ServerSecurity security)
{
    // A port the row cannot mean must not turn into another one.
    if (port < 0 || port > std::numeric_limits<std::uint16_t>::max()) {
        return std::nullopt;
    }
    return ServerEndpoint{.host = host, .port = static_cast<std::uint16_t>(port), .security = security};
}

}  // namespace

EngineRegistry::EngineRegistry(MailStore store, KeychainStore keychain, ProviderEngines::Builder build, Built built)
    : store_(std::move(store))
    , keychain_(std::move(keychain))
    , build_(std::move(build))
    , built_(std::move(built))
{
}

std::shared_ptr<AccountSyncEngine> EngineRegistry::engine(std::int64_t accountId)
{
    if (shutDown_) {
        return nullptr;
    }
    if (std::shared_ptr<AccountSyncEngine> cached = cachedEngine(accountId)) {
        return cached;
    }
    // Built outside the lock: another thread may build one for the account meanwhile, and the
    // first one cached is the one every caller gets.
    std::shared_ptr<AccountSyncEngine> made = build(accountId);
    if (!made) {
        return nullptr;
    }
    {
        std::lock_guard guard(mutex_);
        const auto [entry, inserted] = engines_.try_emplace(accountId, made);
        // The thread that lost the race returns the cached engine and skips the callback, so
        // `built_` runs once per cached engine. Its own `made` is released on return, after the
        // guard has let go of the mutex.
        if (!inserted) {
            return entry->second;
        }
    }
    // Called after the mutex is released: the callback may ask this registry for the engine, which
    // would deadlock on a non-recursive mutex. An empty function would throw if called, hence the
    // test.
    if (built_) {
        built_(accountId);
    }
    return made;
}

std::shared_ptr<AccountSyncEngine> EngineRegistry::cachedEngine(std::int64_t accountId) const
{
    std::lock_guard guard(mutex_);
    const auto found = engines_.find(accountId);
    return found == engines_.end() ? nullptr : found->second;
}

void EngineRegistry::drop(std::int64_t accountId)
{
    std::shared_ptr<AccountSyncEngine> engine;
    {
        std::lock_guard guard(mutex_);
        if (const auto found = engines_.find(accountId); found != engines_.end()) {
            // Moved out under the lock so that the blocking close below runs without it and other
            // accounts' lookups don't wait.
            engine = std::move(found->second);
            engines_.erase(found);
        }
    }
    if (engine) {
        engine->close();
    }
}

void EngineRegistry::shutdown()
{
    // Set before the map is emptied, so a request that starts from here on gets nothing instead of
    // building anew.
    shutDown_ = true;
    std::lock_guard guard(mutex_);
    engines_.clear();
}

std::shared_ptr<AccountSyncEngine> EngineRegistry::build(std::int64_t accountId) const
{
    std::optional<Account> account;
    try {
        account = Ingestion(store_).account(accountId);
    } catch (...) {
        Log::error(
            Log::Category::sync, "Kunde inte läsa kontot för dess motor: " + errorCode(std::current_exception()));
        return nullptr;
    }
    if (!account) {
        return nullptr;
    }
    ProviderEngines::Request request{.account = *account, .store = store_};
    if (account->kind == AccountKind::imap || account->kind == AccountKind::icloud) {
        request.settings = serverSettings(accountId);
        if (!request.settings) {
            return nullptr;
        }
        // Only the stored host is lowercased, so the constant must itself be lowercase to match.
        request.serverSavesSent = Ascii::lowercased(request.settings->smtp.host) == gmailSubmissionHost;
        // The password is looked up by account kind and email, while the login name comes from the
        // server row and may differ from the email.
        request.credentials = IMAPCredentials::fromKeychain(keychain_,
            IMAPAccounts::passwordKey(request.settings->kind, request.settings->email), request.settings->username);
    } else {
        request.tokens = TokenVault(keychain_);
    }
    return build_(request);
}

std::optional<IMAPAccounts::Settings> EngineRegistry::serverSettings(std::int64_t accountId) const
{
    std::optional<Account> account;
    std::optional<ServerConfig> config;
    try {
        const Ingestion ingestion(store_);
        account = ingestion.account(accountId);
        config = ingestion.serverConfig(accountId);
    } catch (...) {
        Log::error(
            Log::Category::sync, "Kunde inte läsa serverinställningarna: " + errorCode(std::current_exception()));
        return std::nullopt;
    }
    if (!account || !config) {
        return std::nullopt;
    }
    const auto imap = endpoint(config->imapHost, config->imapPort, config->imapSecurity);
    const auto smtp = endpoint(config->smtpHost, config->smtpPort, config->smtpSecurity);
    // One bad port rejects the whole configuration, even if the other server's is valid.
    if (!imap || !smtp) {
        Log::error(Log::Category::sync, "Kontot " + std::to_string(accountId) + " har ett ogiltigt portnummer");
        return std::nullopt;
    }
    return IMAPAccounts::Settings{
        .email = account->email,
        .displayName = account->displayName,
        .kind = account->kind,
        .imap = *imap,
        .smtp = *smtp,
        .username = config->username,
    };
}

}  // namespace corvane
