// The Graph engine's sending, drafts and provider-held scheduled sends.
#include "Providers/Graph/GraphSync.h"

#include "Automation/ScheduledSendStore.h"
#include "Ingestion/Ingestion.h"
#include "MIME/OutgoingMessage.h"
#include "MIME/SendableAddress.h"
#include "Platform/CancellationError.h"
#include "Platform/Unicode.h"
#include "Queue/QueueStore.h"
#include "Senders/SenderPolicyStore.h"
#include "Storage/MessageStore.h"

namespace corvane {

namespace {

constexpr const char* draftsName = "drafts";

// The JSON send carries the addresses in the form the MIME paths write, after the same check,
// so no path sends what the others refuse.
EmailAddress sendable(const EmailAddress& address)
{
    return EmailAddress{.name = address.name, .address = MIME::sendableAddress(address.address)};
}

std::vector<EmailAddress> sendable(const std::vector<EmailAddress>& addresses)
{
    std::vector<EmailAddress> checked;
    checked.reserve(addresses.size());
    for (const EmailAddress& address : addresses) {
        checked.push_back(sendable(address));
    }
    return checked;
}

GraphAPI::Outgoing outgoingFor(const MIME::OutgoingMessage& message, const std::string& defaultAddress)
{
    const EmailAddress from = sendable(message.from);
    const bool fromDefault
        = Unicode::lowercasedOrAscii(message.from.address) == Unicode::lowercasedOrAscii(defaultAddress);
    const bool deferred = message.providerScheduled.value_or(false) && message.scheduledAt;
    return GraphAPI::Outgoing{
        .body = message.body,
        .html = message.htmlBody,
        .attachments = message.attachments,
        .to = sendable(message.to),
        .cc = sendable(message.cc),
        .bcc = sendable(message.bcc),
        .subject = message.subject,
        .from = fromDefault ? std::nullopt : std::optional(from),
        .deferredUntil = deferred ? message.scheduledAt : std::nullopt,
    };
}

bool isNotFound(const GraphError& error)
{
    return error.kind() == GraphError::Case::notFound;
}

}  // namespace

void GraphSync::send(const MIME::OutgoingMessage& message, std::optional<std::int64_t> replyingTo, std::stop_token stop)
{
    SenderPolicyStore(store_).verifySender(message.from.address, accountId_);
    const MessageStore messages(store_);
    std::optional<std::int64_t> target;
    if (replyingTo) {
        const std::optional<Message> replied = messages.message(*replyingTo);
        if (replied && replied->accountId == accountId_) {
            target = replyingTo;
        }
    }
    std::string defaultAddress;
    for (const Identity& identity : Ingestion(store_).identities(accountId_)) {
        if (identity.isDefault) {
            defaultAddress = identity.email;
            break;
        }
    }
    const GraphAPI::Outgoing outgoing = outgoingFor(message, defaultAddress);
    const QueueStore queue(store_);
    // The server message of a deferred send, which cancelling it names.
    std::string sentRef;

    guarded([&] {
        // An earlier try may have got as far as the send request: never send twice.
        std::optional<std::string> stale = queue.remoteDraft(accountId_, message.messageId);
        if (stale) {
            std::optional<GraphMessage> found;
            try {
                found = api_.message(*stale, {"isDraft"}, stop);
            } catch (const GraphError& error) {
                if (!isNotFound(error)) {
                    throw;
                }
            }
            if (found && !found->isDraft.value_or(true)) {
                sentRef = *stale;
                return;
            }
            // Left half-built, or its send never reached the server: start over without it.
            if (found) {
                api_.deleteDraft(*stale, stop);
            }
            queue.setRemoteDraft(accountId_, message.messageId, std::nullopt);
        }

        std::optional<std::string> replyTo;
        if (target) {
            if (const std::optional<Message> replied = messages.message(*target)) {
                replyTo = replied->remoteId;
            }
        }
        const std::string draftId = api_.startDraft(replyTo, outgoing.deferredUntil, stop);
        queue.setRemoteDraft(accountId_, message.messageId, draftId);
        try {
            api_.fillDraft(draftId, outgoing, stop);
        } catch (...) {
            // Not sent: the draft goes now, or by the next try when the server will not let it.
            try {
                api_.deleteDraft(draftId, stop);
                queue.setRemoteDraft(accountId_, message.messageId, std::nullopt);
            } catch (const std::exception&) {
            }
            throw;
        }
        api_.sendDraft(draftId, stop);
        sentRef = draftId;
    });

    if (outgoing.deferredUntil) {
        // Held in the server's outbox until then: not answered, not in Sent yet. Recorded so the
        // scheduled list shows it and it can still be cancelled.
        ScheduledSendStore(store_).recordProviderScheduled(accountId_, message, sentRef, store_.clock().now());
        return;
    }
    const Ingestion ingestion(store_);
    if (target) {
        ingestion.setAnswered(*target);
    }
    if (const std::optional<Mailbox> sent = ingestion.mailbox(accountId_, MailboxRole::sent); sent && sent->id) {
        try {
            syncFolder(sent->remoteId, *sent->id, stop);
        } catch (const CancellationError&) {
            throw;
        } catch (const std::exception&) {
            // The message went out; the next sync brings its copy.
        }
    }
}

std::optional<bool> GraphSync::wasSent(const std::string& messageIdHeader, std::stop_token stop)
{
    const std::optional<std::string> draft = QueueStore(store_).remoteDraft(accountId_, messageIdHeader);
    if (!draft) {
        // No draft was recorded, so no send request was made.
        return false;
    }
    return guarded([&] {
        try {
            return !api_.message(*draft, {"isDraft"}, stop).isDraft.value_or(true);
        } catch (const GraphError& error) {
            if (isNotFound(error)) {
                return false;
            }
            throw;
        }
    });
}

std::string GraphSync::saveDraft(const MIME::OutgoingMessage& message, const std::optional<std::string>& replacing,
    std::optional<std::int64_t>, std::stop_token stop)
{
    SenderPolicyStore(store_).verifySender(message.from.address, accountId_);
    const std::string mime = message.rfc822(true);
    deleteLeftoverDrafts(stop);
    const std::string draftId = guarded([&] { return api_.createDraft(mime, stop); });
    if (replacing && *replacing != draftId) {
        try {
            guarded([&] { api_.deleteDraft(*replacing, stop); });
        } catch (const GraphError& error) {
            if (!isNotFound(error)) {
                // The new draft is saved; losing its id would leave two copies for good.
                std::lock_guard guard(mutex_);
                leftoverDrafts_.insert(*replacing);
            }
        }
    }
    return draftId;
}

void GraphSync::deleteLeftoverDrafts(std::stop_token stop)
{
    std::set<std::string> leftovers;
    {
        std::lock_guard guard(mutex_);
        leftovers = leftoverDrafts_;
    }
    for (const std::string& draftId : leftovers) {
        try {
            guarded([&] { api_.deleteDraft(draftId, stop); });
        } catch (const GraphError& error) {
            if (!isNotFound(error)) {
                continue;
            }
        } catch (const CancellationError&) {
            throw;
        } catch (const std::exception&) {
            continue;
        }
        std::lock_guard guard(mutex_);
        leftoverDrafts_.erase(draftId);
    }
}

void GraphSync::deleteDraft(const std::string& remoteId, std::stop_token stop)
{
    guarded([&] { api_.deleteDraft(remoteId, stop); });
}

bool GraphSync::cancelScheduledSend(const std::string& ref, std::stop_token stop)
{
    return guarded([&] {
        const std::string outbox = api_.wellKnownFolderId(outboxName, stop);
        GraphMessage message;
        try {
            message = api_.message(ref, {"parentFolderId"}, stop);
        } catch (const GraphError& error) {
            if (isNotFound(error)) {
                return false;
            }
            throw;
        }
        if (message.parentFolderId != outbox) {
            return false;
        }
        api_.move(ref, draftsName, stop);
        return true;
    });
}

}  // namespace corvane
