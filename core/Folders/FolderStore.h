#pragma once

#include "CoreModel/Mailbox.h"
#include "Storage/MailStore.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

// The store's side of folder management: subtrees and their content, favourites, the clean-up
// after a folder is deleted and the rewrite of IMAP remote ids after a rename or move.
class FolderStore {
public:
    struct FolderContent {
        // Distinct messages in the folder and its subfolders.
        std::int64_t messages = 0;
        std::int64_t subfolders = 0;

        friend bool operator==(const FolderContent&, const FolderContent&) = default;
    };

    explicit FolderStore(MailStore store);

    // The folder and every folder below it, deepest first, the folder itself last.
    std::vector<Mailbox> folderSubtree(const Mailbox& folder) const;
    // Two reads: a write in between can make the counts disagree.
    FolderContent folderContent(const Mailbox& folder) const;
    void setFavorite(std::int64_t mailboxId, bool favorite) const;
    // Distinct ids in no defined order; no read for an empty list.
    std::vector<std::int64_t> messageIds(const std::vector<std::int64_t>& inMailboxes) const;
    // Deletes those of the messages that no folder holds any more, and recounts their threads.
    void deleteMessagesWithoutMailbox(const std::vector<std::int64_t>& messageIds) const;
    // After a rename or move on the server: the remote ids of the folder at `from`, of the folders
    // below it and of their messages are rewritten to lie under `to`. Folders that merely start
    // with the same text ("Workshop" beside "Work") stay.
    void rewriteIMAPFolderPaths(
        std::int64_t accountId, const std::string& from, const std::string& to, const std::string& delimiter) const;

private:
    MailStore store_;
};

}  // namespace corvane
