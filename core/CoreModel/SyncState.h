#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

// A sync cursor (table sync_state): the account's own row has no mailbox, every other row
// belongs to one mailbox. A new row starts with every cursor and time absent; each engine
// sets the ones it keeps.
struct SyncState {
    std::optional<std::int64_t> id;
    std::int64_t accountId = 0;
    std::optional<std::int64_t> mailboxId;
    std::optional<std::int64_t> uidvalidity;
    std::optional<std::int64_t> uidnext;
    std::optional<std::int64_t> highestmodseq;
    std::optional<std::string> gmailHistoryId;
    std::optional<std::string> graphDeltaLink;
    std::optional<std::chrono::system_clock::time_point> lastFullSyncAt;
    std::optional<std::chrono::system_clock::time_point> lastSyncAt;

    friend bool operator==(const SyncState&, const SyncState&) = default;
};

}  // namespace corvane
