#include "App/ProviderEngines.h"

namespace corvane {

std::shared_ptr<AccountSyncEngine> ProviderEngines::build(const Request& request)
{
    switch (request.account.kind) {
    case AccountKind::imap:
    case AccountKind::icloud:
        // The IMAP engine: IMAPSync with the account id, the store, 300 messages on a folder's
        // first sync, request.serverSavesSent, an SMTP client for request.settings->smtp and an
        // IMAP client per connection for request.settings->imap (certificates verified), logging
        // in with request.credentials.
        return nullptr;
    case AccountKind::gmail:
        // GmailSync once the Google OAuth client is configured.
        return nullptr;
    case AccountKind::graph:
        // GraphSync once the Microsoft OAuth client is configured.
        return nullptr;
    }
    return nullptr;
}

}  // namespace corvane
