#pragma once

#include "Compose/Draft.h"
#include "Storage/MailStore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

class Connection;

// Drafts in the database: created, listed, saved (with an upload queued when asked), discarded,
// and finished when the action runner reports an upload or a send. Each operation is one write
// or read of its own, so a draft row and the "draft" and "deldraft" queue rows that belong to it
// commit or roll back together. Server copies are never touched here: only queue rows are written.
//
// Subject, sender name and recipient names are saved as single header lines: control characters
// typed, pasted, or taken from a template or a decoded header never reach the row.
class DraftStore {
public:
    explicit DraftStore(MailStore store);

    // Checks the sender against the account (SenderPolicy::SenderError, nothing written), stamps
    // both times with now and inserts every field; returns the draft with its id.
    Draft createDraft(Draft draft) const;
    std::optional<Draft> draft(std::int64_t id) const;
    // The drafts being edited, most recently saved first; drafts being sent are left out.
    std::vector<Draft> openDrafts() const;
    // Saves every field but the state and the server-copy fields, which only the stored row
    // knows. A copy held by another account than the new one is queued for deletion and
    // forgotten; with `upload`, the draft's waiting uploads are replaced by one new "draft" row.
    // Throws DraftError::notFound for a draft without id or row, SenderPolicy::SenderError for a
    // sender the account does not have; nothing is written then. After the commit, the files of
    // ordinary attachments the stored row listed and the new one does not leave its folder.
    Draft updateDraft(Draft draft, bool upload) const;
    // The user threw the draft away: its waiting uploads go, its server copy is queued for
    // deletion, the row is deleted and then its files folder. Nothing for a draft that is gone.
    void discardDraft(std::int64_t id) const;
    // The queued send went out: the same steps as discardDraft.
    void draftWasSent(std::int64_t draftId) const;
    // Records the new server copy, queueing the deletion of the copy it replaces; a copy whose
    // draft is gone or now belongs to another account is queued for deletion instead.
    void draftWasUploaded(std::int64_t draftId, const std::string& remoteId, std::int64_t accountId) const;
    // Deletes the draft's upload rows that are not running (running ones report back when done).
    static void removePendingDraftUploads(Connection& db, std::int64_t draftId);
    // The draft's files folder with everything in it, when it lies inside the drafts folder
    // (DraftFiles::removeFolder). Never throws.
    void removeDraftFiles(const std::optional<std::string>& directory) const noexcept;
    // Removes the draft folders no draft row names: what a finish cut short after its commit left.
    // For the start of the program, before any new draft can be made (a new draft's folder exists
    // before its row). Blocks on the file system; never throws.
    void removeUnownedDraftFolders() const noexcept;

private:
    // discardDraft and draftWasSent.
    void finish(std::int64_t draftId) const;

    MailStore store_;
};

}  // namespace corvane
