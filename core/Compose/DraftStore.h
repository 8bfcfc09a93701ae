#pragma once

#include "Compose/Draft.h"
#include "Storage/MailStore.h"

#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

class Connection;

// Drafts after they leave the compose window: the send and upload outcomes the action runner
// reports, and the draft's files.
class DraftStore {
public:
    explicit DraftStore(MailStore store);

    std::optional<Draft> draft(std::int64_t id) const;
    // The queued send went out: drops the draft's waiting uploads, queues the deletion of its
    // server copy, deletes the row and then its files folder. Nothing for a draft that is gone.
    void draftWasSent(std::int64_t draftId) const;
    // Records the new server copy, queueing the deletion of the copy it replaces; a copy whose
    // draft is gone or now belongs to another account is queued for deletion instead.
    void draftWasUploaded(std::int64_t draftId, const std::string& remoteId, std::int64_t accountId) const;
    // Deletes the draft's upload rows that are not running (running ones report back when done).
    static void removePendingDraftUploads(Connection& db, std::int64_t draftId);
    // Removes the folder with everything in it, but only a folder inside the data folder's drafts
    // folder; anything else, and any failure, is left alone. Never throws.
    void removeDraftFiles(const std::optional<std::string>& directory) const noexcept;

private:
    MailStore store_;
};

}  // namespace corvane
