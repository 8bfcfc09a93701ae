/*
 * Brings the stored folder list and folder contents in line with the server. sync() refreshes the
 * list, feeds each path and mailbox id to syncFolder, adds up the counts and stamps the account
 * state last. syncInbox() takes the short way through a single folder and leaves the account state
 * alone, unless the inbox is not known yet. Each step takes the connection lock separately, so
 * other operations can run between folders.
 */
#include "Providers/IMAP/IMAPSync.h"

#include "CoreModel/MailboxRole.h"
#include "Platform/Ascii.h"
#include "Platform/CancellationError.h"
#include "Providers/IMAP/IMAPFolderSync.h"
#include "Providers/IMAP/IMAPMapping.h"
#include "Providers/MailServerError.h"
#include "Ingestion/Ingestion.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace corvane {

namespace {

// Compares the whole path without regard to case: "Inbox" matches, "INBOX/Lists" does not.
bool isInboxPath(const std::string& path)
{
    return Ascii::uppercased(path) == "INBOX";
}

}  // namespace

std::map<std::string, std::int64_t> IMAPSync::refreshFolders(std::stop_token stop)
{
    return withClient(stop, [&](IMAPClient& client) {
        const std::vector<IMAPFolder> folders = client.listFolders(stop);
        // Stored inside the callback, hence under the lock, so two concurrent refreshes cannot
        // write an older listing over a newer one.
        return Ingestion(store_).syncMailboxes(accountId_, IMAPMapping::mailboxes(folders, accountId_), true);
    });
}

SyncResult IMAPSync::syncFolder(const std::string& path, std::int64_t mailboxId, std::stop_token stop)
{
    // Read before the connection is taken, so the lock covers only the exchange and its writes.
    const IMAPFolderSync run(
        accountId_, store_, initialCount_, path, mailboxId, Ingestion(store_).mailboxSyncState(mailboxId));
    return withClient(stop, [&](IMAPClient& client) { return run.run(client, stop); });
}

SyncResult IMAPSync::sync(std::stop_token stop)
{
    const Ingestion ingestion(store_);
    // Decided up front, since the save at the end creates the state whose absence marks a full
    // sync.
    const bool full = !ingestion.accountSyncState(accountId_).has_value();

    const std::map<std::string, std::int64_t> mailboxIds = refreshFolders(stop);
    // The map is in byte order of the paths, which is the order of their scalar values.
    std::vector<std::pair<std::string, std::int64_t>> folders(mailboxIds.begin(), mailboxIds.end());
    // Stable, so the rest keep their order: Archive, INBOX, Work becomes INBOX, Archive, Work.
    std::stable_partition(folders.begin(), folders.end(), [](const auto& entry) { return isInboxPath(entry.first); });

    SyncResult result{full, 0, 0};
    for (const auto& [path, mailboxId] : folders) {
        if (stop.stop_requested()) {
            // Leaving by exception skips the stamping below, so a cancelled sync is not recorded
            // as completed.
            throw CancellationError();
        }
        try {
            const SyncResult folder = syncFolder(path, mailboxId, stop);
            result.updated += folder.updated;
            result.deleted += folder.deleted;
        } catch (const MailServerError& error) {
            // An error from the exchange has already dropped the connection; after a skip the next
            // folder logs in again.
            if (error.kind() != MailServerError::Case::mailboxMissing) {
                throw;
            }
        }
    }

    // Read again here so that fields not set below survive the save, such as lastFullSyncAt when
    // this sync is not a full one.
    SyncState state = ingestion.accountSyncState(accountId_).value_or(SyncState{.accountId = accountId_});
    const auto now = store_.clock().now();
    if (full) {
        state.lastFullSyncAt = now;
    }
    state.lastSyncAt = now;
    ingestion.saveAccountSyncState(state);
    ingestion.setProblem(std::nullopt, accountId_);
    return result;
}

SyncResult IMAPSync::syncInbox(std::stop_token stop)
{
    const std::optional<Mailbox> inbox = Ingestion(store_).mailbox(accountId_, MailboxRole::inbox);
    if (!inbox || !inbox->id) {
        // Without a stored inbox row there is no path or id to sync, and the full sync lists the
        // folders first.
        return sync(stop);
    }
    return syncFolder(inbox->remoteId, *inbox->id, stop);
}

}  // namespace corvane
