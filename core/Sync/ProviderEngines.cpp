#include "Sync/ProviderEngines.h"

#include <utility>

namespace corvane {

namespace {

std::shared_ptr<AccountSyncEngine> imapEngine(
    const ProviderEngines::Request& request, NetworkIMAPClient::Options imap, NetworkSMTPClient::Options smtp)
{
    if (!request.account.id || !request.settings || !request.credentials) {
        return nullptr;
    }
    IMAPSync::ClientFactory makeClient = [endpoint = request.settings->imap, imap = std::move(imap)] {
        return std::make_unique<NetworkIMAPClient>(endpoint, imap);
    };
    return std::make_shared<IMAPSync>(*request.account.id, request.store, IMAPSync::defaultInitialCount,
        request.serverSavesSent, std::make_shared<NetworkSMTPClient>(request.settings->smtp, std::move(smtp)),
        request.credentials, std::move(makeClient));
}

}  // namespace

ProviderEngines::Builder ProviderEngines::builder(NetworkIMAPClient::Options imap, NetworkSMTPClient::Options smtp)
{
    return
        [imap = std::move(imap), smtp = std::move(smtp)](const Request& request) -> std::shared_ptr<AccountSyncEngine> {
            switch (request.account.kind) {
            case AccountKind::imap:
            case AccountKind::icloud:
                return imapEngine(request, imap, smtp);
            case AccountKind::gmail:
                // GmailSync once the Google OAuth client is configured.
                return nullptr;
            case AccountKind::graph:
                // GraphSync once the Microsoft OAuth client is configured.
                return nullptr;
            }
            return nullptr;
        };
}

}  // namespace corvane
