#include "Providers/IMAP/IMAPFolderSync.h"

#include "Providers/IMAP/IMAPMapping.h"
#include "Ingestion/Ingestion.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace corvane {

namespace {

// Writes header batches in order on a thread of its own, so that the next batch is fetched
// while the store writes the last one. At most two batches wait, which bounds the memory held.
// The first failed write ends the writing: later batches are not written, and the fetching
// side gets the error at its next submit() or at finish(). Batches queued before a fetch fails
// are still written when the writer goes, as they would have been one at a time.
class BatchWriter {
public:
    BatchWriter(const Ingestion& ingestion, std::int64_t accountId)
        : ingestion_(ingestion)
        , accountId_(accountId)
        , thread_([this] { run(); })
    {
    }
    ~BatchWriter() { close(); }
    BatchWriter(const BatchWriter&) = delete;
    BatchWriter& operator=(const BatchWriter&) = delete;

    void submit(std::vector<RemoteMessage> batch)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return queue_.size() < 2 || error_; });
        if (error_) {
            std::rethrow_exception(error_);
        }
        queue_.push_back(std::move(batch));
        changed_.notify_all();
    }

    // Waits until every submitted batch is written; throws the first write's error.
    void finish()
    {
        close();
        if (error_) {
            std::rethrow_exception(error_);
        }
    }

private:
    void close()
    {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    void run()
    {
        while (true) {
            std::vector<RemoteMessage> batch;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return !queue_.empty() || closed_; });
                if (queue_.empty()) {
                    return;
                }
                batch = std::move(queue_.front());
                queue_.pop_front();
            }
            changed_.notify_all();
            try {
                ingestion_.applyRemoteMessages(accountId_, std::move(batch));
            } catch (...) {
                std::lock_guard lock(mutex_);
                error_ = std::current_exception();
                queue_.clear();
                changed_.notify_all();
                return;
            }
        }
    }

    const Ingestion& ingestion_;
    const std::int64_t accountId_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<RemoteMessage>> queue_;
    bool closed_ = false;
    std::exception_ptr error_;
    // Last, so it starts after everything it uses exists.
    std::jthread thread_;
};

// Stored UIDVALIDITY and UIDNEXT are 32-bit values kept in 64-bit columns: their low 32 bits.
std::optional<std::uint32_t> low32(const std::optional<std::int64_t>& value)
{
    return value ? std::optional(static_cast<std::uint32_t>(*value)) : std::nullopt;
}

}  // namespace

IMAPFolderSync::IMAPFolderSync(std::int64_t accountId, MailStore store, std::int64_t initialCount, std::string path,
    std::int64_t mailboxId, std::optional<SyncState> cursor)
    : accountId_(accountId)
    , store_(std::move(store))
    , initialCount_(initialCount)
    , path_(std::move(path))
    , mailboxId_(mailboxId)
    , cursor_(std::move(cursor))
{
}

SyncResult IMAPFolderSync::run(IMAPClient& client, std::stop_token stop) const
{
    const Ingestion ingestion(store_);
    const std::optional<std::uint32_t> storedValidity = cursor_ ? low32(cursor_->uidvalidity) : std::nullopt;
    const std::optional<std::uint32_t> storedUidNext = cursor_ ? low32(cursor_->uidnext) : std::nullopt;
    const std::optional<std::uint64_t> storedModSeq = cursor_ && cursor_->highestmodseq
        ? std::optional(static_cast<std::uint64_t>(*cursor_->highestmodseq))
        : std::nullopt;

    const bool condStore = client.supportsCondStore();
    const bool qresync = client.supportsQResync();

    // A UIDVALIDITY of 0 is a server fault (RFC 3501 section 2.3.1.1 asks for a non-zero value)
    // that QRESYNC cannot even express: such a folder is synced without mod-sequence cursors,
    // rather than failing at every sync after the first.
    IMAPSelection selection;
    std::optional<IMAPResync> resync;
    if (storedValidity && *storedValidity != 0 && storedModSeq && qresync && *storedModSeq != 0) {
        resync = client.selectResync(path_, *storedValidity, *storedModSeq, stop);
        selection = resync->selection;
    } else {
        selection = client.select(path_, condStore, stop);
    }

    SyncResult result;
    std::map<std::uint32_t, std::string> known;
    std::vector<std::string> stale;
    for (std::string& remoteId : ingestion.remoteIds(accountId_, mailboxId_)) {
        const auto parsed = IMAPMapping::parse(remoteId);
        if (!parsed) {
            stale.push_back(std::move(remoteId));
        } else if (parsed->path != path_) {
            // Linked here but held by another folder on the server: that folder's run keeps it.
        } else if (parsed->uidValidity != selection.uidValidity) {
            stale.push_back(std::move(remoteId));
        } else {
            known.emplace(parsed->uid, std::move(remoteId));
        }
    }
    if (!stale.empty()) {
        ingestion.deleteRemoteMessages(accountId_, stale);
    }

    const bool validityChanged = storedValidity && *storedValidity != selection.uidValidity;
    const bool modSeqCursors = condStore && selection.uidValidity != 0;
    if (validityChanged) {
        resync.reset();
    }

    std::vector<std::uint32_t> serverUIDs;
    if (selection.messageCount != 0) {
        serverUIDs = client.allUIDs(stop);
        std::sort(serverUIDs.begin(), serverUIDs.end());
    }
    const auto onServer
        = [&](std::uint32_t uid) { return std::binary_search(serverUIDs.begin(), serverUIDs.end(), uid); };

    std::vector<std::string> goneIds;
    for (auto entry = known.begin(); entry != known.end();) {
        if (!onServer(entry->first) || (resync && resync->vanished.contains(entry->first))) {
            goneIds.push_back(std::move(entry->second));
            entry = known.erase(entry);
        } else {
            ++entry;
        }
    }
    if (!goneIds.empty()) {
        ingestion.deleteRemoteMessages(accountId_, goneIds);
    }
    result.deleted = static_cast<std::int64_t>(stale.size() + goneIds.size());

    const bool firstSync = validityChanged || !cursor_ || !storedUidNext;
    result.full = firstSync;
    std::vector<std::uint32_t> fetchList;
    if (firstSync && known.empty()) {
        const std::size_t take = std::min(serverUIDs.size(), static_cast<std::size_t>(initialCount_));
        fetchList.assign(serverUIDs.end() - static_cast<std::ptrdiff_t>(take), serverUIDs.end());
    } else {
        for (const std::uint32_t uid : serverUIDs) {
            if (!known.contains(uid) && (firstSync || uid >= *storedUidNext)) {
                fetchList.push_back(uid);
            }
        }
    }

    // Rows stored before their headers came (a failed run, a message queued locally) are
    // fetched again while the server still has them under the same UIDVALIDITY.
    bool addedMissing = false;
    for (const std::string& remoteId : ingestion.remoteIdsMissingHeaders(accountId_, mailboxId_)) {
        const auto parsed = IMAPMapping::parse(remoteId);
        if (parsed && parsed->path == path_ && parsed->uidValidity == selection.uidValidity && onServer(parsed->uid)) {
            fetchList.push_back(parsed->uid);
            addedMissing = true;
        }
    }
    if (addedMissing) {
        std::sort(fetchList.begin(), fetchList.end());
        fetchList.erase(std::unique(fetchList.begin(), fetchList.end()), fetchList.end());
    }

    // Several batches are written while the next is fetched; a single one needs no second thread.
    std::optional<BatchWriter> writer;
    if (fetchList.size() > headerBatch) {
        writer.emplace(ingestion, accountId_);
    }
    for (std::size_t start = 0; start < fetchList.size(); start += headerBatch) {
        const std::size_t end = std::min(fetchList.size(), start + headerBatch);
        const std::vector<std::uint32_t> batch(fetchList.begin() + static_cast<std::ptrdiff_t>(start),
            fetchList.begin() + static_cast<std::ptrdiff_t>(end));
        std::vector<RemoteMessage> messages;
        for (const IMAPHeader& header : client.headers(batch, stop)) {
            std::string remoteId = IMAPMapping::remoteId(path_, selection.uidValidity, header.uid);
            std::string threadKey = IMAPMapping::threadKey(header, remoteId);
            messages.push_back({IMAPMapping::message(header, std::move(remoteId), accountId_), std::move(threadKey),
                std::vector<std::string>{path_}});
        }
        if (messages.empty()) {
            continue;
        }
        result.updated += static_cast<std::int64_t>(messages.size());
        if (writer) {
            writer->submit(std::move(messages));
        } else {
            ingestion.applyRemoteMessages(accountId_, std::move(messages));
        }
    }
    if (writer) {
        writer->finish();
    }

    // Newly fetched messages came with their flags; only the known ones may have changed.
    std::map<std::uint32_t, IMAPFlags> changedFlags;
    if (resync) {
        changedFlags = std::move(resync->changedFlags);
    } else if (!known.empty()) {
        const std::optional<std::uint64_t> changedSince
            = modSeqCursors && !validityChanged ? storedModSeq : std::optional<std::uint64_t>();
        std::vector<std::uint32_t> knownUIDs;
        knownUIDs.reserve(known.size());
        for (const auto& entry : known) {
            knownUIDs.push_back(entry.first);
        }
        for (std::size_t start = 0; start < knownUIDs.size(); start += flagBatch) {
            const std::size_t end = std::min(knownUIDs.size(), start + flagBatch);
            const std::vector<std::uint32_t> batch(knownUIDs.begin() + static_cast<std::ptrdiff_t>(start),
                knownUIDs.begin() + static_cast<std::ptrdiff_t>(end));
            for (auto& [uid, flags] : client.flags(batch, changedSince, stop)) {
                changedFlags.insert_or_assign(uid, flags);
            }
        }
    }
    std::map<std::string, Ingestion::RemoteFlags> flagUpdates;
    for (const auto& [uid, flags] : changedFlags) {
        if (const auto entry = known.find(uid); entry != known.end()) {
            flagUpdates.emplace(entry->second, Ingestion::RemoteFlags{flags.seen, flags.flagged, flags.answered});
        }
    }
    ingestion.updateFlags(accountId_, flagUpdates);
    result.updated += static_cast<std::int64_t>(flagUpdates.size());

    ingestion.saveImapSyncState(accountId_, mailboxId_, selection.uidValidity, selection.uidNext,
        modSeqCursors ? selection.highestModSeq : std::nullopt);
    return result;
}

}  // namespace corvane
