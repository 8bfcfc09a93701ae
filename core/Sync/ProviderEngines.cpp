/*
 * Builds the engine that matches an account's kind out of a request and the options captured by
 * the builder. An account whose kind has no engine, or whose request lacks a needed part, gets a
 * null pointer rather than an error. IMAP engines receive a factory for connections; Gmail engines
 * receive an API object that asks a shared token source for access.
 */
#include "Sync/ProviderEngines.h"

#include "Auth/AccessTokenSource.h"
#include "Auth/OAuthClient.h"
#include "Providers/Gmail/GmailSync.h"

#include <utility>

namespace corvane {

namespace {

std::shared_ptr<AccountSyncEngine> imapEngine(
    const ProviderEngines::Request& request, NetworkIMAPClient::Options imap, NetworkSMTPClient::Options smtp)
{
    if (!request.account.id || !request.settings || !request.credentials) {
        return nullptr;
    }
    // Endpoint and options are copied into the factory, so it does not depend on the request once
    // the engine is returned; each call makes a new client from them.
    IMAPSync::ClientFactory makeClient = [endpoint = request.settings->imap, imap = std::move(imap)] {
        return std::make_unique<NetworkIMAPClient>(endpoint, imap);
    };
    return std::make_shared<IMAPSync>(*request.account.id, request.store, IMAPSync::defaultInitialCount,
        request.serverSavesSent, std::make_shared<NetworkSMTPClient>(request.settings->smtp, std::move(smtp)),
        request.credentials, std::move(makeClient));
}

std::shared_ptr<AccountSyncEngine> gmailEngine(const ProviderEngines::Request& request, const GmailConnection& gmail)
{
    if (!request.account.id || !request.tokens || !gmail.oauth) {
        return nullptr;
    }
    const Clock& clock = request.store.clock();
    // Shared with the callback below, which keeps the token source alive for as long as the API
    // holds it.
    auto tokens = std::make_shared<AccessTokenSource>(
        OAuthClient(*gmail.oauth, gmail.http), *request.tokens, AccountKind::gmail, request.account.email, clock);
    GmailAPI api(
        gmail.http, GmailAPI::defaultMaxRetries, std::nullopt,
        [tokens](bool force, std::stop_token stop) { return tokens->accessToken(force, std::move(stop)); }, clock,
        gmail.base.value_or(std::string(GmailAPI::productionBase)));
    return std::make_shared<GmailSync>(*request.account.id, request.store, std::move(api),
        GmailSync::defaultInitialMessageLimit, GmailSync::defaultConcurrency);
}

}  // namespace

ProviderEngines::Builder ProviderEngines::builder(
    NetworkIMAPClient::Options imap, NetworkSMTPClient::Options smtp, GmailConnection gmail)
{
    return [imap = std::move(imap), smtp = std::move(smtp), gmail = std::move(gmail)](
               const Request& request) -> std::shared_ptr<AccountSyncEngine> {
        switch (request.account.kind) {
        case AccountKind::imap:
        case AccountKind::icloud:
            // The captured options are passed as copies, so the same builder can serve many
            // accounts.
            return imapEngine(request, imap, smtp);
        case AccountKind::gmail:
            return gmailEngine(request, gmail);
        case AccountKind::graph:
            // GraphSync once the Microsoft OAuth client is configured.
            return nullptr;
        }
        return nullptr;
    };
}

}  // namespace corvane
