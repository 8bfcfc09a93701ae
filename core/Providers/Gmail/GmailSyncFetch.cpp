// The metadata pipeline shared by the sync paths: chunks of ids, a sliding window of requests
// within each chunk, one store write per chunk.
#include "Providers/Gmail/GmailSync.h"

#include "Auth/OAuthError.h"
#include "Ingestion/Ingestion.h"
#include "Platform/CancellationError.h"
#include "Platform/Log.h"
#include "Providers/Gmail/GmailError.h"
#include "Providers/Gmail/GmailMapping.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace corvane {

namespace {

// What the workers of one chunk hand back, in the order their requests finish.
struct ChunkResults {
    std::mutex mutex;
    std::size_t next = 0;
    std::vector<GmailMessage> messages;
    std::vector<std::string> missing;
    // Ids whose answer the transport refused for its length: left as they are.
    std::vector<std::string> oversize;
    std::exception_ptr failure;
};

// Fetches every id of `chunk`, `width` requests at a time: each worker starts its next request as
// soon as its last one finished. The first failure stops the others; a message that is gone or
// whose answer is too long to take costs only itself.
void fetchChunk(const GmailAPI& api, const std::vector<std::string>& chunk, int width, ChunkResults& results,
    std::stop_token callerStop)
{
    std::stop_source stopAll;
    const std::stop_callback forward(callerStop, [&] { stopAll.request_stop(); });
    const auto worker = [&] {
        const std::stop_token stop = stopAll.get_token();
        while (true) {
            std::string id;
            {
                const std::lock_guard guard(results.mutex);
                if (results.failure || results.next == chunk.size()) {
                    return;
                }
                id = chunk[results.next++];
            }
            std::exception_ptr error;
            try {
                if (stop.stop_requested()) {
                    throw CancellationError();
                }
                GmailMessage message = api.messageMetadata(id, stop);
                const std::lock_guard guard(results.mutex);
                results.messages.push_back(std::move(message));
                continue;
            } catch (const GmailError& gmailError) {
                if (gmailError.kind() == GmailError::Case::notFound) {
                    const std::lock_guard guard(results.mutex);
                    results.missing.push_back(std::move(id));
                    continue;
                }
                error = std::current_exception();
            } catch (const OAuthError& transportError) {
                // The same answer comes back at every pass: failing on it would hold the
                // account's sync back for good.
                if (HTTPTransport::failedWith(transportError, URLError::Code::dataLengthExceedsMaximum)) {
                    const std::lock_guard guard(results.mutex);
                    results.oversize.push_back(std::move(id));
                    continue;
                }
                error = std::current_exception();
            } catch (...) {
                error = std::current_exception();
            }
            const std::lock_guard guard(results.mutex);
            if (!results.failure) {
                results.failure = error;
            }
            stopAll.request_stop();
            return;
        }
    };
    {
        std::vector<std::jthread> workers;
        const auto count = std::min(static_cast<std::size_t>(width), chunk.size());
        for (std::size_t index = 1; index < count; ++index) {
            workers.emplace_back(worker);
        }
        worker();
    }
    if (results.failure) {
        std::rethrow_exception(results.failure);
    }
}

}  // namespace

std::set<std::string, std::less<>> GmailSync::knownMailboxes() const
{
    std::set<std::string, std::less<>> known;
    for (const auto& [remoteId, mailboxId] : Ingestion(store_).mailboxIdsByRemoteId(accountId_)) {
        known.insert(remoteId);
    }
    return known;
}

RemoteMessage GmailSync::remoteMessage(
    const GmailMessage& message, const std::set<std::string, std::less<>>& known) const
{
    return RemoteMessage{
        .message = GmailMapping::message(message, accountId_, store_.clock().now()),
        .remoteThreadId = message.threadId,
        .mailboxRemoteIds
        = GmailMapping::mailboxRemoteIds(message.labelIds.value_or(std::vector<std::string>{}), known),
    };
}

std::int64_t GmailSync::fetchAndApply(
    const std::vector<std::string>& ids, std::vector<std::string>& missing, std::stop_token stop) const
{
    if (ids.empty()) {
        return 0;
    }
    const Ingestion ingestion(store_);
    const std::set<std::string, std::less<>> known = knownMailboxes();
    std::int64_t applied = 0;
    for (std::size_t start = 0; start < ids.size(); start += chunkSize) {
        const std::vector<std::string> chunk(ids.begin() + static_cast<std::ptrdiff_t>(start),
            ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), start + chunkSize)));
        ChunkResults results;
        fetchChunk(api_, chunk, concurrency_, results, stop);
        missing.insert(missing.end(), results.missing.begin(), results.missing.end());
        for (const std::string& id : results.oversize) {
            Log::warning(Log::Category::sync,
                "Hoppade över meddelandet " + id + " i " + Log::accountText(accountId_)
                    + ": servern svarade med mer än " + std::to_string(GmailAPI::largestMetadataAnswer / (1024 * 1024))
                    + " MiB metadata");
        }
        if (results.messages.empty()) {
            continue;
        }
        std::vector<RemoteMessage> remote;
        remote.reserve(results.messages.size());
        for (const GmailMessage& message : results.messages) {
            remote.push_back(remoteMessage(message, known));
        }
        applied += static_cast<std::int64_t>(remote.size());
        ingestion.applyRemoteMessages(accountId_, std::move(remote));
    }
    return applied;
}

std::int64_t GmailSync::fetchAndApply(const std::vector<std::string>& ids, std::stop_token stop) const
{
    std::vector<std::string> missing;
    const std::int64_t applied = fetchAndApply(ids, missing, stop);
    if (!missing.empty()) {
        Ingestion(store_).deleteRemoteMessages(accountId_, missing);
    }
    return applied;
}

}  // namespace corvane
