#pragma once

#include "Providers/AccountSyncEngine.h"
#include "Providers/FolderManaging.h"
#include "Providers/Gmail/GmailAPI.h"
#include "Providers/Gmail/GmailError.h"
#include "Storage/MailStore.h"
#include "Storage/RemoteMessage.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <type_traits>
#include <vector>

namespace corvane {

class PageTrail;
struct SyncState;

// The engine of one Gmail account. The account is mirrored by message metadata only (headers,
// labels, snippet, size), followed through the mailbox history, with labels as mailboxes; bodies
// and attachments come on demand. The one cursor is the account's own SyncState row.
//
// Any thread may call any operation, several at once: the engine keeps no progress in its
// fields, only the attachment index's two, behind a mutex. Every operation that meets
// GmailError unauthorized stores the re-authorisation problem first, then throws it.
class GmailSync final : public AccountSyncEngine, public FolderManaging {
public:
    // The defaults the mail service builds an engine with.
    static constexpr int defaultInitialMessageLimit = 300;
    static constexpr int defaultConcurrency = 8;
    // Metadata requests are written to the store in chunks of this many ids.
    static constexpr std::size_t chunkSize = 50;

    // No I/O. `initialMessageLimit`: how many message ids a full sync collects (at least 1);
    // `concurrency`: most metadata requests in flight at once (at least 1).
    GmailSync(std::int64_t accountId, MailStore store, GmailAPI api, int initialMessageLimit, int concurrency);

    std::int64_t accountId() const override { return accountId_; }

    // A full sync without a stored history id or when the server no longer has that history,
    // else the history since it. The history id is stored only at the end of a successful pass;
    // a successful pass clears the account's problem.
    SyncResult sync(std::stop_token stop) override;

    // Bodies and attachments (GmailSyncContent.cpp).
    std::string fetchBody(std::int64_t messageId, std::stop_token stop) override;
    // A stored blob is returned with no request.
    Bytes fetchAttachment(const Attachment& attachment, std::stop_token stop) override;
    // Searches "has:attachment" once per engine, then fetches the bodies of up to `limit` marked
    // messages; a message whose fetch failed for another reason than not-found is skipped by
    // later calls of this engine. Returns how many candidates were taken up.
    std::int64_t indexAttachments(std::int64_t limit, std::stop_token stop) override;

    // Actions and sending (GmailSyncActions.cpp). A message that is gone locally needs no request.
    void setSeen(std::int64_t messageId, bool seen, std::stop_token stop) override;
    void setFlagged(std::int64_t messageId, bool flagged, std::stop_token stop) override;
    // Sends with Bcc in the thread of the replied message, then stores the server's copy. A
    // failure after the send is still thrown; the runner asks wasSent before sending again.
    void send(
        const MIME::OutgoingMessage& message, std::optional<std::int64_t> replyingTo, std::stop_token stop) override;
    // Updates the replaced draft, or creates a new one when it is gone; returns the draft id.
    std::string saveDraft(const MIME::OutgoingMessage& message, const std::optional<std::string>& replacing,
        std::optional<std::int64_t> replyingTo, std::stop_token stop) override;
    void deleteDraft(const std::string& remoteId, std::stop_token stop) override;
    // One label change: the target label on, the source label off ("ALL" is never sent); a move
    // to the archive also takes the message out of the inbox.
    void move(
        std::int64_t messageId, const std::optional<Mailbox>& from, const Mailbox& to, std::stop_token stop) override;
    void archive(std::int64_t messageId, const std::optional<Mailbox>& from, std::stop_token stop) override;
    void trash(std::int64_t messageId, const std::optional<Mailbox>& from, std::stop_token stop) override;
    // Nothing only for a Message-ID that cannot be searched for safely.
    std::optional<bool> wasSent(const std::string& messageIdHeader, std::stop_token stop) override;

    // Label folders (GmailSyncLabels.cpp): the folder rules first, then the labels of the
    // folder's subtree on the server, then the label list again.
    void createFolder(const std::string& name, const std::optional<Mailbox>& parent, std::stop_token stop) override;
    void renameFolder(const Mailbox& folder, const std::string& name, std::stop_token stop) override;
    void moveFolder(const Mailbox& folder, const std::optional<Mailbox>& parent, std::stop_token stop) override;
    // Deepest labels first; no local message is deleted, the labels just vanish from them.
    void deleteFolder(const Mailbox& folder, std::stop_token stop) override;

    FolderManaging* folderManagement() noexcept override { return this; }

    // The labels into the account's mailbox list.
    void refreshLabels(std::stop_token stop) const;

private:
    static constexpr const char* inboxLabel = "INBOX";

    SyncResult fullSync(std::stop_token stop);
    SyncResult incremental(const std::string& historyId, const SyncState& state, std::stop_token stop);
    // The labels, then the account's provider identities from the verified send-as addresses.
    void refreshLabelsAndIdentities(std::stop_token stop) const;
    // The first initialMessageLimit ids of the inbox, then of all mail, each once.
    std::vector<std::string> collectMessageIds(std::stop_token stop) const;
    // Re-reads the newest local messages a full sync did not list, at most initialMessageLimit,
    // so those the server no longer has go, even when the history that recorded their deletion
    // is lost. Returns {applied, deleted}.
    std::pair<std::int64_t, std::int64_t> reconcileUnlisted(
        const std::vector<std::string>& listed, std::stop_token stop) const;

    // Fetches the metadata of `ids` in chunks, `concurrency_` requests at a time, and applies
    // each chunk in one write; ids the server no longer has are appended to `missing`. An id whose
    // answer the transport refuses for its length is logged and skipped, neither applied nor
    // deleted; every other transport failure is thrown. Returns how many messages were applied.
    std::int64_t fetchAndApply(
        const std::vector<std::string>& ids, std::vector<std::string>& missing, std::stop_token stop) const;
    // The same, deleting the missing ids locally.
    std::int64_t fetchAndApply(const std::vector<std::string>& ids, std::stop_token stop) const;
    // The remote ids of the account's mailboxes, which a message's labels are matched against.
    std::set<std::string, std::less<>> knownMailboxes() const;
    RemoteMessage remoteMessage(const GmailMessage& message, const std::set<std::string, std::less<>>& known) const;

    // The stored message, when it still exists.
    std::optional<Message> storedMessage(std::int64_t messageId) const;
    // The Gmail thread id of the replied message when it is one of this account's.
    std::optional<std::string> remoteThread(std::optional<std::int64_t> messageId) const;
    // Renames every label of the folder's subtree so that the folder's path becomes `newPath`.
    void relabel(const Mailbox& folder, const std::string& newPath, std::stop_token stop) const;

    // Runs `operation`; GmailError unauthorized stores the re-authorisation problem before it
    // leaves (a failure to store it leaves instead).
    template <class Operation>
    auto authorised(Operation&& operation) const -> std::invoke_result_t<Operation&>
    {
        try {
            return operation();
        } catch (const GmailError& error) {
            if (error.kind() == GmailError::Case::unauthorized) {
                recordReauthorisation();
            }
            throw;
        }
    }
    void recordReauthorisation() const;
    // Ends a listing pass as invalidResponse when `token` would lead it in a circle or past the
    // trail's last page.
    static void followPage(PageTrail& trail, const std::optional<std::string>& token);

    const std::int64_t accountId_;
    const MailStore store_;
    const GmailAPI api_;
    const int initialMessageLimit_;
    const int concurrency_;

    // The attachment index's state (GmailSyncContent.cpp).
    mutable std::mutex indexMutex_;
    bool attachmentSearchDone_ = false;
    std::set<std::int64_t> indexFailures_;
};

}  // namespace corvane
