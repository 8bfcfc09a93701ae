// The Graph engine's folder management: one request on the folder, then the folder list again.
#include "Providers/Graph/GraphSync.h"

#include "CoreModel/AccountKind.h"
#include "Folders/FolderRules.h"
#include "Folders/FolderStore.h"

namespace corvane {

// Changes the account's folder tree on the server and then brings the local copy in line. The
// FolderRules check comes before any request, and where it returns a name, that name is sent
// instead of the caller's. Only the refresh updates the stored list, so a request that throws
// leaves it as it was. Deleting a folder also removes local messages.
void GraphSync::createFolder(const std::string& name, const std::optional<Mailbox>& parent, std::stop_token stop)
{
    const std::string clean = FolderRules::checkCreate(store_, accountId_, AccountKind::graph, name, parent);
    const std::optional<std::string> parentId = parent ? std::optional(parent->remoteId) : std::nullopt;
    guarded([&] { api_.createFolder(clean, parentId, stop); });
    refreshFoldersAndIdentities(stop);
}

void GraphSync::renameFolder(const Mailbox& folder, const std::string& name, std::stop_token stop)
{
    const std::string clean = FolderRules::checkRename(store_, folder, name);
    guarded([&] { api_.renameFolder(folder.remoteId, clean, stop); });
    refreshFoldersAndIdentities(stop);
}

void GraphSync::moveFolder(const Mailbox& folder, const std::optional<Mailbox>& parent, std::stop_token stop)
{
    FolderRules::checkMove(store_, folder, AccountKind::graph, parent);
    const std::optional<std::string> parentId = parent ? std::optional(parent->remoteId) : std::nullopt;
    guarded([&] { api_.moveFolder(folder.remoteId, parentId, stop); });
    refreshFoldersAndIdentities(stop);
}

void GraphSync::deleteFolder(const Mailbox& folder, std::stop_token stop)
{
    FolderRules::checkDelete(folder);
    const FolderStore folders(store_);
    std::vector<std::int64_t> mailboxIds;
    for (const Mailbox& mailbox : folders.folderSubtree(folder)) {
        if (mailbox.id) {
            mailboxIds.push_back(*mailbox.id);
        }
    }
    // Read before the request, so the clean-up covers what the subtree held when it went.
    const std::vector<std::int64_t> messageIds = folders.messageIds(mailboxIds);
    // If this throws, neither the refresh nor the clean-up below runs, so the local messages stay.
    guarded([&] { api_.deleteFolder(folder.remoteId, stop); });
    refreshFoldersAndIdentities(stop);
    // Follows the refresh because a message counts as having no mailbox only once the deleted
    // folders have left the stored list. One that also sits in a kept folder survives.
    if (!messageIds.empty()) {
        folders.deleteMessagesWithoutMailbox(messageIds);
    }
}

}  // namespace corvane
