#pragma once

#include "CoreModel/Identity.h"
#include "Providers/AccountSyncEngine.h"
#include "Providers/FolderManaging.h"
#include "Providers/Graph/GraphAPI.h"
#include "Providers/Graph/GraphError.h"
#include "Storage/MailStore.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace corvane {

// The engine of one Microsoft account: every mail folder followed through its own delta query
// (the link to continue from kept per folder), Outlook categories kept as label mailboxes, bodies
// and attachments fetched on demand, mail sent by building a server draft and sending it.
//
// Any thread may call any operation, several at once: the engine holds no lock across a request,
// so one operation may run while another waits for Graph. Every request runs guarded: a refused
// token stores the reauthRequired problem, a missing administrator consent adminConsentRequired,
// before the GraphError leaves. Nothing is retried here beyond the client's own retries.
class GraphSync final : public AccountSyncEngine, public FolderManaging {
public:
    // How far back the first delta of a folder reaches.
    static constexpr int defaultInitialWindowDays = 30;
    // Resends of one request that the engine's client allows.
    static constexpr int maxRetries = 4;

    // No I/O.
    GraphSync(std::int64_t accountId, MailStore store, GraphAPI api, int initialWindowDays = defaultInitialWindowDays);

    std::int64_t accountId() const override { return accountId_; }

    // The folder list, categories and identities, then one delta pass per folder in the order of
    // their ids. The first failing folder ends the sync; the folders before it keep their links.
    // Messages that a removal took out of their last folder are deleted only after every folder
    // was visited, so a message moved between folders keeps its local id. Only a sync that gets
    // through clears the account's problem and stamps its sync state.
    SyncResult sync(std::stop_token stop) override;
    // Reads the user, the well-known folders, every folder and the master categories, then
    // writes the mailbox list and the provider identities. When the categories cannot be read
    // the stored category mailboxes stay as they are.
    void refreshFoldersAndIdentities(std::stop_token stop);
    // One delta pass over one folder: from the stored link, else (or when the link expired) from
    // the start of the initial window. The new link is stored after the last page only. Its
    // `deleted` counts the messages taken out of this folder; sync()'s those deleted at its end.
    SyncResult syncFolder(const std::string& remoteId, std::int64_t mailboxId, std::stop_token stop);

    std::string fetchBody(std::int64_t messageId, std::stop_token stop) override;
    // A stored blob is returned without a request.
    Bytes fetchAttachment(const Attachment& attachment, std::stop_token stop) override;
    // A message whose body fetch failed for another reason than a missing message or sign-in is
    // not offered again while this engine lives.
    std::int64_t indexAttachments(std::int64_t limit, std::stop_token stop) override;
    // Flag and folder actions on a message that is gone locally succeed without a request.
    void setSeen(std::int64_t messageId, bool seen, std::stop_token stop) override;
    void setFlagged(std::int64_t messageId, bool flagged, std::stop_token stop) override;
    // GraphError forbidden "categoryIsNotFolder" for a category target, without a request.
    void move(
        std::int64_t messageId, const std::optional<Mailbox>& from, const Mailbox& to, std::stop_token stop) override;
    // To the archive-role folder, else the well-known "archive".
    void archive(std::int64_t messageId, const std::optional<Mailbox>& from, std::stop_token stop) override;
    // To Deleted Items; nothing is deleted for good.
    void trash(std::int64_t messageId, const std::optional<Mailbox>& from, std::stop_token stop) override;
    // Adds the Outlook category; GraphError forbidden "notACategory" for any other mailbox or a
    // message that is gone.
    void addLabel(std::int64_t messageId, const Mailbox& label, std::stop_token stop) override;

    // Builds the message as a server draft (a reply draft for a reply), records the draft's id on
    // the queued send before asking the server to send it, and sends. A message held by the
    // provider gets Exchange's deferred send time. A draft left half-built by a failure is
    // deleted, at once or by the next try. A draft recorded by an earlier try that the server
    // has sent already is not sent again.
    void send(
        const MIME::OutgoingMessage& message, std::optional<std::int64_t> replyingTo, std::stop_token stop) override;
    // The draft as a whole MIME message; the replaced one is then deleted. When that delete fails
    // for another reason than a missing draft, the new id is still returned and the delete is
    // retried by the next save or sync.
    std::string saveDraft(const MIME::OutgoingMessage& message, const std::optional<std::string>& replacing,
        std::optional<std::int64_t> replyingTo, std::stop_token stop) override;
    void deleteDraft(const std::string& remoteId, std::stop_token stop) override;
    // Asks the server about the draft an earlier try recorded on the queued send: sent once it is
    // no draft any more. A Graph send never carries our Message-ID, so it is not searched for.
    std::optional<bool> wasSent(const std::string& messageIdHeader, std::stop_token stop) override;
    // True when the deferred message was still in the outbox and went back to Drafts.
    bool cancelScheduledSend(const std::string& ref, std::stop_token stop) override;

    void createFolder(const std::string& name, const std::optional<Mailbox>& parent, std::stop_token stop) override;
    void renameFolder(const Mailbox& folder, const std::string& name, std::stop_token stop) override;
    void moveFolder(const Mailbox& folder, const std::optional<Mailbox>& parent, std::stop_token stop) override;
    // Messages that only the deleted folders held are deleted locally too.
    void deleteFolder(const Mailbox& folder, std::stop_token stop) override;

    FolderManaging* folderManagement() noexcept override { return this; }

    // The identities of the user: the primary address first (default), then each "smtp:" alias
    // that differs from it. `accountEmail` stands in when the user has no address.
    static std::vector<Identity> identities(
        const GraphUser& user, const std::string& accountEmail, std::int64_t accountId);

private:
    // The well-known folder that holds mail waiting to go out.
    static constexpr const char* outboxName = "outbox";

    // Runs `operation`; a GraphError unauthorized or adminConsentRequired first stores its
    // account problem (a failure to store it is thrown instead).
    template <class Operation>
    auto guarded(Operation&& operation) -> decltype(operation())
    {
        try {
            return operation();
        } catch (const GraphError& error) {
            recordProblem(error);
            throw;
        }
    }
    void recordProblem(const GraphError& error) const;

    // The message's remote id; nothing when the message is gone.
    std::optional<std::string> remoteIdOf(std::int64_t messageId) const;
    // The flag and folder actions' shared path: read the message, then one guarded request.
    template <class Request>
    void onMessage(std::int64_t messageId, Request&& request)
    {
        if (const std::optional<std::string> remoteId = remoteIdOf(messageId)) {
            guarded([&] { request(*remoteId); });
        }
    }

    void markIndexFailure(std::int64_t messageId);
    // Deletes the drafts whose delete failed before; failures keep them for the next time.
    void deleteLeftoverDrafts(std::stop_token stop);

    const std::int64_t accountId_;
    const MailStore store_;
    const GraphAPI api_;
    const Clock::Duration initialWindow_;

    mutable std::mutex mutex_;
    std::set<std::int64_t> indexFailures_;
    // Replaced drafts whose delete failed, retried on the next save or sync.
    std::set<std::string> leftoverDrafts_;
};

}  // namespace corvane
