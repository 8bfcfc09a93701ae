#pragma once

#include "CoreModel/Attachment.h"
#include "CoreModel/Bytes.h"
#include "CoreModel/Mailbox.h"
#include "Providers/SyncResult.h"

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

namespace corvane::MIME {
// Defined with message composition; the contract only passes it through by reference.
struct OutgoingMessage;
}  // namespace corvane::MIME

namespace corvane {

class FolderManaging;

// The one interface through which the rest of the system talks to a mail provider for one account.
//
// Every operation except accountId() blocks on the server or the store: call it on a worker thread,
// never the GUI thread. An engine may be called from several threads at once and serialises what
// must stay in order itself; callers hold none of their own locks across a call. Failures are
// thrown as the provider's own errors, which callers hand to the action runner's classification
// rather than interpret.
//
// Every blocking operation takes the caller's stop token last. Once a stop is requested the
// operation returns promptly, by throwing CancellationError unless it finished first; what it
// had already done on the server stays done.
class AccountSyncEngine {
public:
    virtual ~AccountSyncEngine() = default;

    // The action runner refuses to drain a queue through an engine whose id differs.
    virtual std::int64_t accountId() const = 0;

    // Brings the whole account's local store up to date with the server.
    virtual SyncResult sync(std::stop_token stop) = 0;
    // Fetches and stores the body of one message; returns its plain text.
    virtual std::string fetchBody(std::int64_t messageId, std::stop_token stop) = 0;
    // Fetches (or reads from the blob store) and stores the attachment's bytes.
    virtual Bytes fetchAttachment(const Attachment& attachment, std::stop_token stop) = 0;
    // Fills in attachment rows for at most `limit` messages that lack them; returns how many were handled.
    virtual std::int64_t indexAttachments(std::int64_t limit, std::stop_token stop) = 0;
    virtual void setSeen(std::int64_t messageId, bool seen, std::stop_token stop) = 0;
    virtual void setFlagged(std::int64_t messageId, bool flagged, std::stop_token stop) = 0;
    // On return the message counts as sent. `replyingTo` is only ever a message of this account.
    virtual void send(
        const MIME::OutgoingMessage& message, std::optional<std::int64_t> replyingTo, std::stop_token stop)
        = 0;
    // Stores the draft and removes or supersedes the copy `replacing` names; returns the new draft's server id.
    virtual std::string saveDraft(const MIME::OutgoingMessage& message, const std::optional<std::string>& replacing,
        std::optional<std::int64_t> replyingTo, std::stop_token stop)
        = 0;
    virtual void deleteDraft(const std::string& remoteId, std::stop_token stop) = 0;
    // For a label target the message is relabelled rather than moved.
    virtual void move(
        std::int64_t messageId, const std::optional<Mailbox>& from, const Mailbox& to, std::stop_token stop)
        = 0;
    // Archives in the provider's own way.
    virtual void archive(std::int64_t messageId, const std::optional<Mailbox>& from, std::stop_token stop) = 0;
    virtual void trash(std::int64_t messageId, const std::optional<Mailbox>& from, std::stop_token stop) = 0;
    // Whether the server already holds a sent message with this Message-ID; nothing when the engine
    // cannot tell, and the action runner then sends again.
    virtual std::optional<bool> wasSent(const std::string& messageIdHeader, std::stop_token stop) = 0;

    // By default a label is added by moving the message to it with no source; a mailbox that is not
    // a label is refused with MailServerError rejected "not a label" before any server request.
    virtual void addLabel(std::int64_t messageId, const Mailbox& label, std::stop_token stop);
    // True when the provider-held scheduled message was cancelled. By default the provider holds no
    // scheduled sends, so this throws MailServerError rejected, which the runner treats as permanent.
    virtual bool cancelScheduledSend(const std::string& ref, std::stop_token stop);

    // Waits for the operation in progress, then closes the engine's connections; the next operation
    // connects again. Called when the account's engine is let go (re-added or removed). By default
    // there is nothing to close.
    virtual void close() noexcept;
    // The engine's folder management, which lives as long as the engine; nothing when the provider
    // offers none. Cheap and without I/O: the GUI thread may ask.
    virtual FolderManaging* folderManagement() noexcept;
};

}  // namespace corvane
