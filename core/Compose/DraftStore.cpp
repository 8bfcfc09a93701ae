#include "Compose/DraftStore.h"

#include "Compose/DraftRecords.h"
#include "Platform/Log.h"
#include "Database/Connection.h"
#include "Storage/Records.h"
#include "Storage/StorageLocation.h"
#include "Queue/QueueStore.h"

#include <filesystem>
#include <system_error>
#include <variant>

namespace corvane {

namespace {

// Drafts write their own queue rows: nothing is applied to local messages and nothing is
// coalesced, unlike enqueue.
void insertDraftQueueRow(
    Connection& db, std::int64_t accountId, const MailAction& action, std::chrono::system_clock::time_point now)
{
    PendingOperation row{
        .id = std::nullopt,
        .accountId = accountId,
        .op = std::string(toString(action.kind())),
        .payload = QueueStore::encode(QueuePayload{.action = action}),
        .attempts = 0,
        .lastError = std::nullopt,
        .createdAt = now,
    };
    insert(db, row);
}

// True when `item` names something strictly inside `area`, after resolving symbolic links
// along the way (the item itself is not followed: removing a link removes only the link).
bool liesInside(const std::filesystem::path& item, const std::filesystem::path& area)
{
    std::error_code error;
    const std::filesystem::path root = std::filesystem::weakly_canonical(area, error);
    if (error) {
        return false;
    }
    const std::filesystem::path parent = std::filesystem::weakly_canonical(item.parent_path(), error);
    if (error) {
        return false;
    }
    const std::filesystem::path relative = (parent / item.filename()).lexically_relative(root);
    if (relative.empty() || relative == ".") {
        return false;
    }
    return *relative.begin() != "..";
}

}  // namespace

DraftStore::DraftStore(MailStore store)
    : store_(std::move(store))
{
}

std::optional<Draft> DraftStore::draft(std::int64_t id) const
{
    return store_.database()->reader().read([&](Connection& db) { return fetchByKey<Draft>(db, id); });
}

void DraftStore::removePendingDraftUploads(Connection& db, std::int64_t draftId)
{
    for (const QueuedAction& queued : QueueStore::queuedActions(db, std::nullopt)) {
        const auto* upload = std::get_if<MailAction::SaveDraft>(&queued.action.value);
        if (upload && upload->draftId == draftId && queued.state != QueuedAction::State::running) {
            deleteByKey<PendingOperation>(db, queued.id);
        }
    }
}

void DraftStore::draftWasSent(std::int64_t draftId) const
{
    const std::optional<std::string> directory
        = store_.database()->writer().write([&](Connection& db) -> std::optional<std::string> {
              const auto draft = fetchByKey<Draft>(db, draftId);
              if (!draft) {
                  return std::nullopt;
              }
              removePendingDraftUploads(db, draftId);
              if (draft->remoteId && draft->remoteAccountId) {
                  insertDraftQueueRow(
                      db, *draft->remoteAccountId, MailAction::deleteDraft(*draft->remoteId), store_.clock().now());
              }
              deleteByKey<Draft>(db, draftId);
              return draft->filesDirectory;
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
            insertDraftQueueRow(db, accountId, MailAction::deleteDraft(remoteId), store_.clock().now());
            return;
        }
        if (draft->remoteId && *draft->remoteId != remoteId && draft->remoteAccountId) {
            insertDraftQueueRow(
                db, *draft->remoteAccountId, MailAction::deleteDraft(*draft->remoteId), store_.clock().now());
        }
        draft->remoteId = remoteId;
        draft->remoteAccountId = accountId;
        update(db, *draft);
    });
}

void DraftStore::removeDraftFiles(const std::optional<std::string>& directory) const noexcept
{
    if (!directory || directory->empty()) {
        return;
    }
    try {
        std::filesystem::path item = std::filesystem::path(*directory).lexically_normal();
        if (!item.has_filename()) {
            item = item.parent_path();
        }
        // The blob folder sits in the data folder, so its parent is the data folder. A stored
        // path is outside input: it is removed only when it lies inside the drafts folder.
        const auto drafts = StorageLocation{store_.blobs().directory().parent_path()}.draftsDirectory();
        if (!item.is_absolute() || !liesInside(item, drafts)) {
            return;
        }
        std::error_code ignored;
        std::filesystem::remove_all(item, ignored);
    } catch (const std::exception& error) {
        // Path arithmetic can throw bad_alloc; a folder that stays is no failure here.
        Log::warning("compose", std::string("Utkastets mapp kunde inte tas bort: ") + error.what());
    }
}

}  // namespace corvane
