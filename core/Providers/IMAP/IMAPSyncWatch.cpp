#include "Providers/IMAP/IMAPSync.h"

#include "CoreModel/MailboxRole.h"
#include "Platform/Log.h"
#include "Ingestion/Ingestion.h"

#include <exception>

namespace corvane {

void IMAPSync::watchInbox(std::stop_token stop)
{
    const std::optional<Mailbox> inbox = Ingestion(store_).mailbox(accountId_, MailboxRole::inbox);
    if (!inbox) {
        return;
    }
    // The IDLE connection is this call's own, outside the connection lock; only the syncs it
    // triggers take the main connection.
    std::unique_ptr<IMAPClient> idleClient = makeClient_();
    const MailCredentials credentials = credentials_();
    idleClient->connect(credentials, stop);
    std::unique_ptr<IMAPIdleEvents> events;
    try {
        events = idleClient->idle(inbox->remoteId, stop);
    } catch (...) {
        idleClient->disconnect();
        throw;
    }

    while (true) {
        const std::optional<IMAPIdleEvent> event = events->next(stop);
        if (!event || stop.stop_requested() || *event == IMAPIdleEvent::closed) {
            break;
        }
        // Each change uses the inbox row as it is now; it may have gone since the watch began.
        // A failed sync is dropped: the next change, the watcher's fallback or the coordinator's
        // timed sync brings the inbox up to date.
        try {
            const std::optional<Mailbox> current = Ingestion(store_).mailbox(accountId_, MailboxRole::inbox);
            if (current && current->id) {
                syncFolder(current->remoteId, *current->id, stop);
            } else {
                sync(stop);
            }
        } catch (...) {
            Log::info("sync", "Inkorgssynk efter ändring misslyckades: " + Log::describe(std::current_exception()));
        }
    }
    events.reset();
    idleClient->disconnect();
}

}  // namespace corvane
