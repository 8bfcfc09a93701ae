#pragma once

#include "CoreModel/SyncState.h"
#include "Providers/IMAP/IMAPClient.h"
#include "Providers/SyncResult.h"
#include "Storage/MailStore.h"

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

namespace corvane {

// One run of one folder: brings the local copies of the folder up to date with the server over
// an open, logged-in client that the caller holds exclusively. The caller reads the folder's
// cursor before it takes the connection; the run saves the new cursor only at its end, so a
// failed run leaves what it already stored and starts from the old cursor next time.
class IMAPFolderSync {
public:
    static constexpr std::size_t headerBatch = 100;
    static constexpr std::size_t flagBatch = 500;

    IMAPFolderSync(std::int64_t accountId, MailStore store, std::int64_t initialCount, std::string path,
        std::int64_t mailboxId, std::optional<SyncState> cursor);

    // Throws the client's and the store's errors unchanged.
    SyncResult run(IMAPClient& client, std::stop_token stop) const;

private:
    std::int64_t accountId_;
    MailStore store_;
    std::int64_t initialCount_;
    std::string path_;
    std::int64_t mailboxId_;
    std::optional<SyncState> cursor_;
};

}  // namespace corvane
