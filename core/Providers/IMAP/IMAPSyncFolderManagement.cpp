#include "Providers/IMAP/IMAPSync.h"

#include "CoreModel/AccountKind.h"
#include "Folders/FolderError.h"
#include "Folders/FolderRules.h"
#include "Folders/FolderStore.h"
#include "Folders/IMAPFolderPaths.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace corvane {

namespace {

bool isListed(const std::vector<IMAPFolder>& folders, const std::string& path)
{
    return std::any_of(folders.begin(), folders.end(), [&](const IMAPFolder& folder) { return folder.path == path; });
}

std::optional<std::string_view> remoteIdOf(const std::optional<Mailbox>& mailbox)
{
    return mailbox ? std::optional<std::string_view>(mailbox->remoteId) : std::nullopt;
}

}  // namespace

// iCloud accounts follow the IMAP folder rules too: the engine always passes the kind imap.

void IMAPSync::createFolder(const std::string& name, const std::optional<Mailbox>& parent, std::stop_token stop)
{
    const std::string clean = FolderRules::checkCreate(store_, accountId_, AccountKind::imap, name, parent);
    withClient(stop, [&](IMAPClient& client) {
        const std::vector<IMAPFolder> folders = client.listFolders(stop);
        const std::string delimiter = IMAPFolderPaths::delimiter(remoteIdOf(parent), folders);
        // "/" is refused by the rules already; the server's own delimiter is known only now.
        if (clean.find(delimiter) != std::string::npos) {
            throw FolderError(FolderError::Case::invalidName);
        }
        const std::string path = IMAPFolderPaths::childPath(remoteIdOf(parent), clean, delimiter, folders);
        if (isListed(folders, path)) {
            throw FolderError(FolderError::Case::duplicate);
        }
        client.createFolder(path, stop);
    });
    refreshFolders(stop);
}

void IMAPSync::relocate(const Mailbox& folder,
    const std::function<std::string(const std::vector<IMAPFolder>&, const std::string&)>& newPath, std::stop_token stop)
{
    std::string path;
    std::string delimiter;
    withClient(stop, [&](IMAPClient& client) {
        const std::vector<IMAPFolder> folders = client.listFolders(stop);
        delimiter = IMAPFolderPaths::delimiter(folder.remoteId, folders);
        path = newPath(folders, delimiter);
        if (path == folder.remoteId) {
            return;
        }
        if (isListed(folders, path)) {
            throw FolderError(FolderError::Case::duplicate);
        }
        client.renameFolder(folder.remoteId, path, stop);
    });
    if (path != folder.remoteId) {
        // Before the refresh, which matches mailboxes by remote id: the renamed rows keep their
        // ids, links and sync state instead of being replaced by new ones.
        FolderStore(store_).rewriteIMAPFolderPaths(accountId_, folder.remoteId, path, delimiter);
    }
    refreshFolders(stop);
}

void IMAPSync::renameFolder(const Mailbox& folder, const std::string& name, std::stop_token stop)
{
    const std::string clean = FolderRules::checkRename(store_, folder, name);
    relocate(
        folder,
        [&](const std::vector<IMAPFolder>&, const std::string& delimiter) {
            if (clean.find(delimiter) != std::string::npos) {
                throw FolderError(FolderError::Case::invalidName);
            }
            return IMAPFolderPaths::renamed(folder.remoteId, clean, delimiter);
        },
        stop);
}

void IMAPSync::moveFolder(const Mailbox& folder, const std::optional<Mailbox>& parent, std::stop_token stop)
{
    FolderRules::checkMove(store_, folder, AccountKind::imap, parent);
    relocate(
        folder,
        [&](const std::vector<IMAPFolder>& folders, const std::string& delimiter) {
            return IMAPFolderPaths::moved(folder.remoteId, remoteIdOf(parent), delimiter, folders);
        },
        stop);
}

void IMAPSync::deleteFolder(const Mailbox& folder, std::stop_token stop)
{
    FolderRules::checkDelete(folder);
    const FolderStore folders(store_);
    // Deepest first, so no server is asked to delete a folder that still has children.
    const std::vector<Mailbox> subtree = folders.folderSubtree(folder);
    std::vector<std::int64_t> mailboxIds;
    for (const Mailbox& mailbox : subtree) {
        if (mailbox.id) {
            mailboxIds.push_back(*mailbox.id);
        }
    }
    // Read before anything goes: afterwards the links that say which messages were there are gone.
    const std::vector<std::int64_t> messageIds = folders.messageIds(mailboxIds);

    withClient(stop, [&](IMAPClient& client) {
        for (const Mailbox& mailbox : subtree) {
            client.deleteFolder(mailbox.remoteId, stop);
        }
    });
    refreshFolders(stop);
    if (!messageIds.empty()) {
        folders.deleteMessagesWithoutMailbox(messageIds);
    }
}

}  // namespace corvane
