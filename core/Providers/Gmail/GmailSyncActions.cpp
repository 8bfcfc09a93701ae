// Actions and sending: every move is a label change of one message.
#include "Providers/Gmail/GmailSync.h"

#include "CoreModel/MailboxRole.h"
#include "Ingestion/Ingestion.h"
#include "MIME/OutgoingMessage.h"
#include "Providers/Gmail/GmailError.h"
#include "Providers/Gmail/GmailMapping.h"
#include "Providers/Gmail/GmailSearch.h"
#include "Senders/SenderPolicyStore.h"
#include "Storage/MessageStore.h"

#include <utility>

namespace corvane {

namespace {

constexpr const char* unreadLabel = "UNREAD";
constexpr const char* starredLabel = "STARRED";

}  // namespace

// Reads the local row behind a message id; the API calls need its remoteId. An empty result is met
// differently by each caller: the label actions and trash do nothing, while fetchBody throws
// notFound.
std::optional<Message> GmailSync::storedMessage(std::int64_t messageId) const
{
    return MessageStore(store_).message(messageId);
}

// Finds the server's thread id for the message being answered, for use by send and saveDraft. An
// empty result at any step, whether no id, no stored row or no thread, means the outgoing message
// goes out without a thread.
std::optional<std::string> GmailSync::remoteThread(std::optional<std::int64_t> messageId) const
{
    if (!messageId) {
        return std::nullopt;
    }
    const std::optional<Message> message = storedMessage(*messageId);
    // A remote thread id means something only within its own account, so a message stored under
    // another account must not lend its thread to this one.
    if (!message || message->accountId != accountId_ || !message->threadId) {
        return std::nullopt;
    }
    return Ingestion(store_).remoteThreadId(*message->threadId);
}

void GmailSync::setSeen(std::int64_t messageId, bool seen, std::stop_token stop)
{
    authorised([&] {
        if (const std::optional<Message> message = storedMessage(messageId)) {
            std::vector<std::string> unread{unreadLabel};
            // The label marks the unread state, so the lists run opposite to the flag: seen = true
            // adds nothing and removes UNREAD, seen = false adds UNREAD and removes nothing.
            api_.modify(message->remoteId, seen ? std::vector<std::string>{} : unread,
                seen ? unread : std::vector<std::string>{}, stop);
        }
    });
}

void GmailSync::setFlagged(std::int64_t messageId, bool flagged, std::stop_token stop)
{
    authorised([&] {
        if (const std::optional<Message> message = storedMessage(messageId)) {
            std::vector<std::string> starred{starredLabel};
            // Here the label follows the flag directly: flagged = true adds STARRED, false removes
            // it.
            api_.modify(message->remoteId, flagged ? starred : std::vector<std::string>{},
                flagged ? std::vector<std::string>{} : starred, stop);
        }
    });
}

// Turns a folder move into one set of labels to add and one to remove. For example, moving from
// Label_7 to Label_9 adds Label_9 and removes Label_7; without a source mailbox only the target
// label is added.
void GmailSync::move(
    std::int64_t messageId, const std::optional<Mailbox>& from, const Mailbox& to, std::stop_token stop)
{
    authorised([&] {
        const std::optional<Message> message = storedMessage(messageId);
        if (!message) {
            return;
        }
        std::vector<std::string> add;
        std::vector<std::string> remove;
        // All mail is no label that can be put on a message, so as a target it contributes nothing
        // to add.
        if (to.remoteId != GmailMapping::allMailRemoteId) {
            add.push_back(to.remoteId);
        }
        // The source label goes only if it is a real label and differs from the target; otherwise
        // the same label would stand in both lists.
        if (from && from->remoteId != GmailMapping::allMailRemoteId && from->remoteId != to.remoteId) {
            remove.push_back(from->remoteId);
        }
        // Archiving means leaving the inbox, whichever folder the move started from, so the inbox
        // label goes even when the source is another label or unknown.
        if (to.role == MailboxRole::archive) {
            remove.emplace_back(inboxLabel);
        }
        api_.modify(message->remoteId, add, remove, stop);
    });
}

// The source mailbox is ignored: only the inbox label is taken off, and the message keeps its
// other labels.
void GmailSync::archive(std::int64_t messageId, const std::optional<Mailbox>&, std::stop_token stop)
{
    authorised([&] {
        if (const std::optional<Message> message = storedMessage(messageId)) {
            api_.modify(message->remoteId, {}, {inboxLabel}, stop);
        }
    });
}

void GmailSync::trash(std::int64_t messageId, const std::optional<Mailbox>&, std::stop_token stop)
{
    authorised([&] {
        if (const std::optional<Message> message = storedMessage(messageId)) {
            // Trashing has an API call of its own and does not go through modify like the other
            // actions.
            api_.trash(message->remoteId, stop);
        }
    });
}

void GmailSync::send(const MIME::OutgoingMessage& message, std::optional<std::int64_t> replyingTo, std::stop_token stop)
{
    authorised([&] {
        // The sender address is checked against this account before anything leaves, so a refusal
        // here means nothing was sent.
        SenderPolicyStore(store_).verifySender(message.from.address, accountId_);
        std::optional<std::int64_t> parent;
        if (replyingTo) {
            const std::optional<Message> replied = storedMessage(*replyingTo);
            // A reply to a message that is gone or belongs to another account is still sent, but
            // as a new message: parent stays empty, so there is no thread and no answered mark.
            if (replied && replied->accountId == accountId_) {
                parent = replyingTo;
            }
        }
        const std::optional<std::string> threadId = remoteThread(parent);
        const GmailMessage sent = api_.send(message.rfc822(true), threadId, stop);

        // The message is on its way. What follows may still fail; the runner then asks wasSent
        // before it sends again, and the copy arrives with the next sync.
        const Ingestion ingestion(store_);
        if (parent) {
            ingestion.setAnswered(*parent);
        }
        const auto known = knownMailboxes();
        // The send answer supplies only the id here; the metadata is fetched again so the sent
        // copy enters the store through the same mapping as synced messages.
        ingestion.applyRemoteMessages(accountId_, {remoteMessage(api_.messageMetadata(sent.id, stop), known)});
    });
}

std::optional<bool> GmailSync::wasSent(const std::string& messageIdHeader, std::stop_token stop)
{
    return authorised([&]() -> std::optional<bool> {
        // Without a usable search query the question cannot be put to the server. The empty result
        // means "unknown" and must not be read as false, which would say the message was not
        // found.
        const std::optional<std::string> query = GmailSearch::rfc822MessageId(messageIdHeader);
        if (!query) {
            return std::nullopt;
        }
        // One hit is enough to prove the message exists, so the search asks for a single
        // reference.
        return !api_.listMessages({}, query, 1, std::nullopt, stop).first.empty();
    });
}

std::string GmailSync::saveDraft(const MIME::OutgoingMessage& message, const std::optional<std::string>& replacing,
    std::optional<std::int64_t> replyingTo, std::stop_token stop)
{
    return authorised([&] {
        SenderPolicyStore(store_).verifySender(message.from.address, accountId_);
        const std::optional<std::string> threadId = remoteThread(replyingTo);
        const std::string raw = message.rfc822(true);
        if (replacing) {
            try {
                return api_.updateDraft(*replacing, raw, threadId, stop);
            } catch (const GmailError& error) {
                // The draft to replace may have been deleted elsewhere. Only then does control
                // fall through to createDraft, so the text is still saved; other errors reach the
                // caller, as creating a second draft could leave a duplicate.
                if (error.kind() != GmailError::Case::notFound) {
                    throw;
                }
            }
        }
        return api_.createDraft(raw, threadId, stop);
    });
}

void GmailSync::deleteDraft(const std::string& remoteId, std::stop_token stop)
{
    authorised([&] { api_.deleteDraft(remoteId, stop); });
}

}  // namespace corvane
