#pragma once

#include "Providers/FolderManaging.h"
#include "Providers/IMAP/ConnectionLock.h"
#include "Providers/IMAP/IMAPClient.h"
#include "Providers/IMAP/MailCredentials.h"
#include "Providers/IMAP/SMTPClient.h"
#include "Providers/InboxWatching.h"
#include "Storage/MailStore.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace corvane {

// The engine of one IMAP or iCloud account. Every server operation runs over one connection per
// account: opened on first use with fresh credentials, admitted one operation at a time in
// arrival order (ConnectionLock), dropped on the first failure and reopened by the next
// operation. The engine retries nothing itself; the action runner and the coordinator do.
//
// Any thread may call any operation, several at once. Store reads before an exchange and store
// writes after it run outside the connection lock, except inside a folder run, whose writes go
// with its exchange.
class IMAPSync final : public InboxWatching, public FolderManaging {
public:
    // A new unconnected client for each connection; any thread.
    using ClientFactory = std::function<std::unique_ptr<IMAPClient>()>;
    // The login, read at each connect; any thread. Throws the keychain's error, or
    // MailServerError wrongPassword when no password is stored.
    using CredentialsSource = std::function<MailCredentials()>;

    // How many of the newest messages the first sync of a folder without local copies takes.
    static constexpr std::int64_t defaultInitialCount = 300;

    // No I/O. `initialCount` must not be negative. `serverSavesSent`: the SMTP server files sent
    // mail itself (Gmail's does), so no copy is appended and wasSent cannot tell. `smtp` may be
    // shared with other engines; it is only used by send.
    IMAPSync(std::int64_t accountId, MailStore store, std::int64_t initialCount, bool serverSavesSent,
        std::shared_ptr<SMTPClient> smtp, CredentialsSource credentials, ClientFactory makeClient);
    // Closes nothing: the main connection is closed by close().
    ~IMAPSync() override;
    IMAPSync(const IMAPSync&) = delete;
    IMAPSync& operator=(const IMAPSync&) = delete;

    std::int64_t accountId() const override { return accountId_; }

    // The folder list, then every selectable folder, inbox first. A folder that turns out to be
    // gone is skipped; any other failure ends the sync. Only a sync that gets through every
    // folder stamps the account's sync state and clears its stored problem.
    SyncResult sync(std::stop_token stop) override;
    SyncResult syncInbox(std::stop_token stop) override;
    // Idles on the inbox over a connection of its own and syncs the inbox on the main connection
    // after each change. Throws only while setting up; a failed change sync is dropped and the
    // watch goes on.
    void watchInbox(std::stop_token stop) override;

    std::string fetchBody(std::int64_t messageId, std::stop_token stop) override;
    // A stored blob is returned with no server traffic.
    Bytes fetchAttachment(const Attachment& attachment, std::stop_token stop) override;
    std::int64_t indexAttachments(std::int64_t limit, std::stop_token stop) override;
    // Both fail with MailServerError mailboxMissing when the folder's UIDVALIDITY is no longer
    // the one in the message's remote id: the UID may name another message by now.
    void setSeen(std::int64_t messageId, bool seen, std::stop_token stop) override;
    void setFlagged(std::int64_t messageId, bool flagged, std::stop_token stop) override;

    // Verifies the sender, submits without the Bcc header, then files a copy with its Bcc and
    // \Seen in Sent (unless the server does), marks the parent answered locally and on the
    // server and syncs Sent. Once the SMTP server has taken the message the call succeeds: what
    // follows is logged when it fails, never thrown, so the message is never submitted twice.
    void send(
        const MIME::OutgoingMessage& message, std::optional<std::int64_t> replyingTo, std::stop_token stop) override;
    // Appends the draft (Bcc kept) to Drafts, creating "Drafts" when the account has no drafts
    // folder, then deletes the replaced copy; returns the draft's Message-ID, its server id.
    std::string saveDraft(const MIME::OutgoingMessage& message, const std::optional<std::string>& replacing,
        std::optional<std::int64_t> replyingTo, std::stop_token stop) override;
    // Nothing to delete is no error.
    void deleteDraft(const std::string& remoteId, std::stop_token stop) override;
    // The source folder is the one in the message's remote id; `from` is not needed. The row is
    // re-keyed to the copy in the destination, known from COPYUID or else found by Message-ID;
    // when neither names it the row is removed, and the destination's next sync stores it once.
    void move(
        std::int64_t messageId, const std::optional<Mailbox>& from, const Mailbox& to, std::stop_token stop) override;
    // Without an archive folder, "Archive" is created (or found) on the server first.
    void archive(std::int64_t messageId, const std::optional<Mailbox>& from, std::stop_token stop) override;
    // Without a trash folder: MailServerError mailboxMissing "trash".
    void trash(std::int64_t messageId, const std::optional<Mailbox>& from, std::stop_token stop) override;
    // Searches Sent for the Message-ID; nothing when the server files sent mail itself or the
    // account has no Sent folder.
    std::optional<bool> wasSent(const std::string& messageIdHeader, std::stop_token stop) override;

    // Folder management: the folder rules first, then the server, then the folder list again.
    void createFolder(const std::string& name, const std::optional<Mailbox>& parent, std::stop_token stop) override;
    void renameFolder(const Mailbox& folder, const std::string& name, std::stop_token stop) override;
    void moveFolder(const Mailbox& folder, const std::optional<Mailbox>& parent, std::stop_token stop) override;
    // Subfolders first, deepest first; messages that only the deleted folders held go too.
    void deleteFolder(const Mailbox& folder, std::stop_token stop) override;

    // Waits for the operation in progress, then closes the main connection.
    void close() noexcept override;
    FolderManaging* folderManagement() noexcept override { return this; }

private:
    // Where a stored message lives on the server, from its remote id.
    struct Location {
        std::int64_t messageId = 0;
        std::string path;
        std::uint32_t uidValidity = 0;
        std::uint32_t uid = 0;
    };

    // Runs `operation` on the connected main client under the connection lock. On any failure
    // the connection is dropped and the lock released before the error leaves, unchanged; a
    // login the server refused also stores the rejected-password problem. Never call it from
    // inside an operation: the lock is not re-entrant.
    template <class Operation>
    auto withClient(std::stop_token stop, Operation&& operation)
    {
        using Result = std::invoke_result_t<Operation&, IMAPClient&>;
        if constexpr (std::is_void_v<Result>) {
            withConnectedClient(std::move(stop), std::function<void(IMAPClient&)>(std::forward<Operation>(operation)));
        } else {
            std::optional<Result> result;
            withConnectedClient(std::move(stop),
                std::function<void(IMAPClient&)>([&](IMAPClient& client) { result.emplace(operation(client)); }));
            return std::move(*result);
        }
    }
    void withConnectedClient(std::stop_token stop, const std::function<void(IMAPClient&)>& operation);
    // Opens a client and logs in; throws the credentials' or the login's error.
    std::unique_ptr<IMAPClient> connectedClient(std::stop_token stop) const;

    // Lists the server's folders into the store; returns mailbox ids by remote id (the path).
    std::map<std::string, std::int64_t> refreshFolders(std::stop_token stop);
    SyncResult syncFolder(const std::string& path, std::int64_t mailboxId, std::stop_token stop);

    // Throws MailServerError other "message missing" for a message that is gone or whose remote
    // id does not parse.
    Location location(std::int64_t messageId) const;
    // Selects the message's folder and checks that its UIDVALIDITY is still the location's.
    static void selectLocation(IMAPClient& client, const Location& where, std::stop_token stop);
    IMAPBody fetchWholeBody(const Location& where, std::stop_token stop);
    // Sets or clears the flags given on the message, after checking the folder's UIDVALIDITY.
    void storeFlags(std::int64_t messageId, std::optional<bool> seen, std::optional<bool> flagged,
        std::optional<bool> answered, std::stop_token stop);

    // The bookkeeping after a submission the server accepted; logs failures, never throws.
    void fileSentMessage(
        const MIME::OutgoingMessage& message, std::optional<std::int64_t> parent, std::stop_token stop) noexcept;
    // Moves the message to the folder at `path` and re-keys its row to the copy there.
    void moveToPath(std::int64_t messageId, const std::string& path, std::stop_token stop);
    // Renames the folder on the server to the path `newPath` computes from the listing and the
    // delimiter (nothing when it stays), rewrites the stored remote ids below it, refreshes.
    void relocate(const Mailbox& folder,
        const std::function<std::string(const std::vector<IMAPFolder>&, const std::string&)>& newPath,
        std::stop_token stop);

    const std::int64_t accountId_;
    const MailStore store_;
    const std::int64_t initialCount_;
    const bool serverSavesSent_;
    const std::shared_ptr<SMTPClient> smtp_;
    const CredentialsSource credentials_;
    const ClientFactory makeClient_;

    ConnectionLock lock_;
    // The live main connection; touched only while lock_ is held. Absent before first use and
    // after any failure.
    std::unique_ptr<IMAPClient> client_;
};

}  // namespace corvane
