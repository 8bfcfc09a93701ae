/*
 * Takes a draft row from creation through saves and reported uploads to its end by discard or
 * send. The stored remoteId and remoteAccountId together name the server copy; when that copy is
 * replaced, or its draft moves to another account or ends, a deletion is queued for the account
 * that holds it. Database work comes first, in one write that reads the stored row afresh, and
 * files are deleted only afterwards, through DraftFiles. That order means a failure in between can
 * leave files too many but no row whose files are gone.
 */
#include "Compose/DraftStore.h"

#include "Compose/DraftError.h"
#include "Compose/DraftFiles.h"
#include "Compose/DraftQueueRows.h"
#include "Compose/DraftRecords.h"
#include "Compose/HeaderText.h"
#include "Database/Connection.h"
#include "Platform/Log.h"
#include "Queue/QueueStore.h"
#include "Senders/SenderPolicyStore.h"
#include "Storage/Records.h"

#include <algorithm>
#include <variant>

namespace corvane {

namespace {

void toSingleLines(std::vector<EmailAddress>& addresses)
{
    for (EmailAddress& address : addresses) {
        if (address.name) {
            address.name = HeaderText::singleLine(*address.name);
        }
    }
}

// What becomes a header of the outgoing message.
void toSingleLines(Draft& draft)
{
    draft.subject = HeaderText::singleLine(draft.subject);
    draft.fromName = HeaderText::singleLine(draft.fromName);
    toSingleLines(draft.to);
    toSingleLines(draft.cc);
    toSingleLines(draft.bcc);
}

// The files of ordinary attachments the stored row lists and the new one no longer does: those
// the user removed. Inline images keep theirs until the draft is finished, for an undo in the
// editor that brings one back.
std::vector<std::string> droppedFiles(const Draft& stored, const Draft& next)
{
    std::vector<std::string> dropped;
    for (const DraftAttachment& attachment : stored.attachments) {
        if (attachment.contentId) {
            continue;
        }
        // Compares paths, not ids, because the question is whether the new row still needs the
        // file. With a.pdf and b.pdf stored and only b.pdf in the new draft, a.pdf is dropped; an
        // entry with a new id but the same path keeps its file.
        const bool kept = std::any_of(next.attachments.begin(), next.attachments.end(),
            [&](const DraftAttachment& each) { return each.path == attachment.path; });
        if (!kept) {
            dropped.push_back(attachment.path);
        }
    }
    return dropped;
}

}  // namespace

DraftStore::DraftStore(MailStore store)
    : store_(std::move(store))
{
}

Draft DraftStore::createDraft(Draft draft) const
{
    toSingleLines(draft);
    return store_.database()->writer().write([&](Connection& db) {
        // Throws out of the write for a sender that does not fit the account, before the insert is
        // reached.
        SenderPolicyStore::verifySender(db, draft.fromEmail, draft.accountId);
        draft.createdAt = store_.clock().now();
        // Copied rather than read from the clock again, so a draft that was never saved since has
        // two equal times.
        draft.updatedAt = draft.createdAt;
        insert(db, draft);
        return draft;
    });
}

std::optional<Draft> DraftStore::draft(std::int64_t id) const
{
    return store_.database()->reader().read([&](Connection& db) { return fetchByKey<Draft>(db, id); });
}

std::vector<Draft> DraftStore::openDrafts() const
{
    return store_.database()->reader().read([](Connection& db) {
        return fetchAll<Draft>(db, "SELECT * FROM draft WHERE state = 'editing' ORDER BY updated_at DESC");
    });
}

Draft DraftStore::updateDraft(Draft draft, bool upload) const
{
    if (!draft.id) {
        throw DraftError::notFound();
    }
    toSingleLines(draft);
    // Both are filled inside the write and used after it, because the update overwrites the row
    // they come from.
    std::optional<std::string> storedFolder;
    std::vector<std::string> dropped;
    Draft saved = store_.database()->writer().write([&](Connection& db) {
        const auto stored = fetchByKey<Draft>(db, *draft.id);
        if (!stored) {
            throw DraftError::notFound();
        }
        storedFolder = stored->filesDirectory;
        dropped = droppedFiles(*stored, draft);
        SenderPolicyStore::verifySender(db, draft.fromEmail, draft.accountId);
        // The caller's copy may be stale: only the stored row knows whether a send is queued
        // and which server copy an upload recorded meanwhile.
        draft.state = stored->state;
        draft.remoteId = stored->remoteId;
        draft.remoteAccountId = stored->remoteAccountId;
        draft.updatedAt = store_.clock().now();
        // With copy "r1" held by account 1 and the draft now on account 2, account 1 gets a
        // deletion of "r1". Both fields are then cleared, so that a later finish or upload does
        // not queue the same deletion again.
        if (stored->remoteId && stored->remoteAccountId && *stored->remoteAccountId != draft.accountId) {
            DraftQueueRows::insert(
                db, *stored->remoteAccountId, MailAction::deleteDraft(*stored->remoteId), store_.clock().now());
            draft.remoteId = std::nullopt;
            draft.remoteAccountId = std::nullopt;
        }
        update(db, draft);
        if (upload) {
            // Must come before the insert, since it would otherwise delete the new row as well.
            // The queued action carries only the draft id, so one row can stand for several saves.
            removePendingDraftUploads(db, *draft.id);
            DraftQueueRows::insert(db, draft.accountId, MailAction::saveDraft(*draft.id), store_.clock().now());
        }
        return draft;
    });
    // Only after the commit: until then the stored row still lists these files.
    const DraftFiles files = DraftFiles::of(store_);
    for (const std::string& file : dropped) {
        // Uses the folder from the stored row, as the caller's copy may name another one. The
        // result is ignored because the save is already committed; a file left behind goes with
        // the folder when the draft is finished.
        files.removeFile(storedFolder, file);
    }
    return saved;
}

void DraftStore::removePendingDraftUploads(Connection& db, std::int64_t draftId)
{
    for (const QueuedAction& queued : QueueStore::queuedActions(db, std::nullopt)) {
        // Null for other kinds of action, which stay in the queue.
        const auto* upload = std::get_if<MailAction::SaveDraft>(&queued.action.value);
        // The row of a running upload is left alone; its result arrives in draftWasUploaded, which
        // handles a draft that has gone or moved meanwhile.
        if (upload && upload->draftId == draftId && queued.state != QueuedAction::State::running) {
            deleteByKey<PendingOperation>(db, queued.id);
        }
    }
}

void DraftStore::discardDraft(std::int64_t id) const
{
    finish(id);
}

void DraftStore::draftWasSent(std::int64_t draftId) const
{
    finish(draftId);
}

void DraftStore::finish(std::int64_t draftId) const
{
    const std::optional<std::string> directory
        = store_.database()->writer().write([&](Connection& db) -> std::optional<std::string> {
              const auto draft = fetchByKey<Draft>(db, draftId);
              // Makes a second call harmless: without a row nothing is queued, and
              // removeDraftFiles gets no path.
              if (!draft) {
                  return std::nullopt;
              }
              removePendingDraftUploads(db, draftId);
              if (draft->remoteId && draft->remoteAccountId) {
                  DraftQueueRows::insert(
                      db, *draft->remoteAccountId, MailAction::deleteDraft(*draft->remoteId), store_.clock().now());
              }
              // Has to happen before the query below, or the draft's own row would match and its
              // folder would never be removed.
              deleteByKey<Draft>(db, draftId);
              // A folder another row names too (a row written by hand) is that draft's.
              Statement shared = db.prepare("SELECT 1 FROM draft WHERE files_directory = ? LIMIT 1");
              // A draft without a folder still needs a value to bind; whatever the query finds,
              // the result then names no folder.
              shared.bind(1, draft->filesDirectory.value_or(""));
              return shared.step() ? std::nullopt : draft->filesDirectory;
          });
    // Only after the commit: a rolled-back finish must leave the files in place.
    removeDraftFiles(directory);
}

void DraftStore::draftWasUploaded(std::int64_t draftId, const std::string& remoteId, std::int64_t accountId) const
{
    store_.database()->writer().write([&](Connection& db) {
        auto draft = fetchByKey<Draft>(db, draftId);
        if (!draft || draft->accountId != accountId) {
            // Sent, discarded or moved to another account while the upload ran: the new copy
            // has no draft.
            DraftQueueRows::insert(db, accountId, MailAction::deleteDraft(remoteId), store_.clock().now());
            return;
        }
        // With "r1" stored and "r2" reported, "r1" is queued for deletion and the row takes "r2".
        // If the same id is reported again nothing may be queued, as that would delete the current
        // copy.
        if (draft->remoteId && *draft->remoteId != remoteId && draft->remoteAccountId) {
            DraftQueueRows::insert(
                db, *draft->remoteAccountId, MailAction::deleteDraft(*draft->remoteId), store_.clock().now());
        }
        draft->remoteId = remoteId;
        draft->remoteAccountId = accountId;
        // updatedAt keeps its value, so an upload does not move the draft up in openDrafts.
        update(db, *draft);
    });
}

void DraftStore::removeDraftFiles(const std::optional<std::string>& directory) const noexcept
{
    DraftFiles::of(store_).removeFolder(directory);
}

void DraftStore::removeUnownedDraftFolders() const noexcept
{
    // The read and the removal share one try block: if the read fails, no folder is removed. Going
    // on with an empty list would delete the folders of all drafts.
    try {
        const std::vector<std::string> owned = store_.database()->reader().read([](Connection& db) {
            std::vector<std::string> folders;
            Statement statement = db.prepare("SELECT files_directory FROM draft WHERE files_directory IS NOT NULL");
            while (statement.step()) {
                folders.push_back(statement.columnText(0));
            }
            return folders;
        });
        DraftFiles::of(store_).removeFoldersExcept(owned);
    } catch (const std::exception& error) {
        Log::error("compose", std::string("Övergivna utkastmappar kunde inte rensas: ") + error.what());
    }
}

}  // namespace corvane
