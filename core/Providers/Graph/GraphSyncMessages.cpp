// The Graph engine's message actions, body and attachment fetches and attachment indexing.
#include "Providers/Graph/GraphSync.h"

#include "Ingestion/Ingestion.h"
#include "MIME/HTMLText.h"
#include "Platform/Ascii.h"
#include "Platform/CancellationError.h"
#include "Providers/Graph/GraphMapping.h"
#include "Storage/AttachmentStore.h"
#include "Storage/MessageStore.h"
#include "Storage/ReaderStore.h"

namespace corvane {

namespace {

// Acts on single messages on the server and fetches their content into the local store. The flag
// and folder actions turn a local id into the Graph id and send one guarded request, writing
// nothing to the message locally. Fetching a body also stores the attachment list and unsubscribe
// headers, and attachment indexing is that same fetch run over a batch of candidates. Messages
// that failed indexing are remembered in a set guarded by mutex_, which is released before any
// request.
constexpr const char* archiveName = "archive";
constexpr const char* deletedItemsName = "deleteditems";

GmailMapping::AttachmentInfo attachmentInfo(const GraphAttachment& attachment)
{
    std::optional<std::string> contentId = attachment.contentId;
    if (contentId) {
        // Strips angle brackets and spaces from both ends only: "<a@b>" gives first 1 and last 3,
        // so "a@b" is kept. An id made of nothing else becomes an empty string, not an absent one.
        const std::size_t first = contentId->find_first_not_of("<> ");
        const std::size_t last = contentId->find_last_not_of("<> ");
        *contentId = first == std::string::npos ? std::string() : contentId->substr(first, last - first + 1);
    }
    return GmailMapping::AttachmentInfo{
        .partId = attachment.id,
        .filename = attachment.name.value_or("attachment"),
        .mimeType = attachment.contentType.value_or("application/octet-stream"),
        .size = attachment.size.value_or(0),
        .contentId = std::move(contentId),
        .isInline = attachment.isInline.value_or(false),
    };
}

// The value of the first header of that name, in any letter case.
std::optional<std::string> header(const std::vector<GraphHeader>& headers, std::string_view name)
{
    for (const GraphHeader& header : headers) {
        if (Ascii::lowercased(header.name) == Ascii::lowercased(name)) {
            return header.value;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> GraphSync::remoteIdOf(std::int64_t messageId) const
{
    const std::optional<Message> message = MessageStore(store_).message(messageId);
    return message ? std::optional(message->remoteId) : std::nullopt;
}

void GraphSync::setSeen(std::int64_t messageId, bool seen, std::stop_token stop)
{
    onMessage(messageId, [&](const std::string& remoteId) { api_.update(remoteId, seen, std::nullopt, stop); });
}

void GraphSync::setFlagged(std::int64_t messageId, bool flagged, std::stop_token stop)
{
    onMessage(messageId, [&](const std::string& remoteId) { api_.update(remoteId, std::nullopt, flagged, stop); });
}

void GraphSync::move(std::int64_t messageId, const std::optional<Mailbox>&, const Mailbox& to, std::stop_token stop)
{
    // Looked up before the label check, so a message that is gone succeeds quietly even when the
    // target is a category.
    const std::optional<std::string> remoteId = remoteIdOf(messageId);
    if (!remoteId) {
        return;
    }
    if (to.isLabel) {
        throw GraphError::forbidden("categoryIsNotFolder");
    }
    guarded([&] { api_.move(*remoteId, to.remoteId, stop); });
}

void GraphSync::archive(std::int64_t messageId, const std::optional<Mailbox>&, std::stop_token stop)
{
    onMessage(messageId, [&](const std::string& remoteId) {
        // Looked up inside the callback, so it is skipped for a message that is gone. Graph
        // accepts a well-known name in place of a folder id, which lets archiveName stand in.
        const std::optional<Mailbox> archive = Ingestion(store_).mailbox(accountId_, MailboxRole::archive);
        api_.move(remoteId, archive ? archive->remoteId : archiveName, stop);
    });
}

void GraphSync::trash(std::int64_t messageId, const std::optional<Mailbox>&, std::stop_token stop)
{
    onMessage(messageId, [&](const std::string& remoteId) { api_.move(remoteId, deletedItemsName, stop); });
}

void GraphSync::addLabel(std::int64_t messageId, const Mailbox& label, std::stop_token stop)
{
    if (!label.isLabel || !label.remoteId.starts_with(GraphMapping::categoryPrefix)) {
        throw GraphError::forbidden("notACategory");
    }
    // Unlike the other actions, a message that is gone is an error here.
    const std::optional<std::string> remoteId = remoteIdOf(messageId);
    if (!remoteId) {
        throw GraphError::forbidden("notACategory");
    }
    // The label's remote id is the prefix followed by the category; only the part after the prefix
    // is sent.
    guarded([&] { api_.addCategory(*remoteId, label.remoteId.substr(GraphMapping::categoryPrefix.size()), stop); });
}

std::string GraphSync::fetchBody(std::int64_t messageId, std::stop_token stop)
{
    // The notFound thrown here looks the same to indexAttachments as one from the server, and both
    // take the message off its candidate list.
    const std::optional<Message> stored = MessageStore(store_).message(messageId);
    if (!stored) {
        throw GraphError::notFound();
    }
    return guarded([&] {
        const GraphMessage record = api_.messageBody(stored->remoteId, stop);
        const std::string content = record.body ? record.body->content.value_or("") : "";
        // A body without a content type is treated as plain text.
        const bool isHTML
            = record.body && record.body->contentType && Ascii::lowercased(*record.body->contentType) == "html";
        const std::string text = isHTML ? HTMLText::plainText(content) : content;

        std::vector<GmailMapping::AttachmentInfo> attachments;
        // Either side's flag is enough to ask for the list. When neither is set, the second
        // request is saved and an empty list is stored.
        if (record.hasAttachments.value_or(false) || stored->hasAttachments) {
            for (const GraphAttachment& attachment : api_.attachments(stored->remoteId, stop)) {
                attachments.push_back(attachmentInfo(attachment));
            }
        }
        const Ingestion ingestion(store_);
        // Written only after both requests have succeeded, so a failed attachment request leaves
        // the stored body untouched. The HTML is kept beside the text only when the body was HTML.
        ingestion.saveBody(messageId, text, isHTML ? std::optional(content) : std::nullopt, attachments);
        if (record.internetMessageHeaders) {
            if (const auto unsubscribe = header(*record.internetMessageHeaders, "List-Unsubscribe")) {
                ingestion.setListUnsubscribe(
                    messageId, *unsubscribe, header(*record.internetMessageHeaders, "List-Unsubscribe-Post"));
            }
        }
        return text;
    });
}

Bytes GraphSync::fetchAttachment(const Attachment& attachment, std::stop_token stop)
{
    // A recorded blob reference is not enough: if the blob store no longer holds the data, it is
    // downloaded again.
    if (attachment.blob && store_.blobs().contains(*attachment.blob)) {
        return store_.blobs().get(*attachment.blob);
    }
    const std::optional<std::string> remoteId = remoteIdOf(attachment.messageId);
    if (!remoteId) {
        throw GraphError::notFound();
    }
    const std::string content = guarded([&] { return api_.attachmentContent(*remoteId, attachment.partId, stop); });
    Bytes bytes = toBytes(content);
    // An attachment without a local id has no record to save to, so its bytes are only returned.
    if (attachment.id) {
        ReaderStore(store_).saveAttachmentData(*attachment.id, bytes);
    }
    return bytes;
}

void GraphSync::markIndexFailure(std::int64_t messageId)
{
    std::lock_guard guard(mutex_);
    indexFailures_.insert(messageId);
}

std::int64_t GraphSync::indexAttachments(std::int64_t limit, std::stop_token stop)
{
    // A copy, so that the lock is not held during the store query and the requests, and
    // markIndexFailure can take it again inside the loop.
    std::set<std::int64_t> excluded;
    {
        std::lock_guard guard(mutex_);
        excluded = indexFailures_;
    }
    const AttachmentStore attachments(store_);
    const std::vector<Message> candidates = attachments.messagesNeedingAttachmentInfo(accountId_, limit, excluded);
    for (const Message& candidate : candidates) {
        if (!candidate.id) {
            continue;
        }
        try {
            fetchBody(*candidate.id, stop);
        } catch (const GraphError& error) {
            // Ends the whole batch and leaves the message unmarked, so it can be offered again
            // after a new sign-in.
            if (error.kind() == GraphError::Case::unauthorized) {
                throw;
            }
            if (error.kind() == GraphError::Case::notFound) {
                // Gone here or on the server: no longer a candidate.
                attachments.saveAttachmentInfo(*candidate.id, {});
                continue;
            }
            markIndexFailure(*candidate.id);
        } catch (const CancellationError&) {
            // Stands before the general handler so that a cancelled fetch is not recorded as a
            // failure, which would exclude the message for the engine's lifetime.
            throw;
        } catch (const std::exception&) {
            markIndexFailure(*candidate.id);
        }
    }
    // Counts the messages tried, not those indexed: five candidates with two failures still give
    // 5.
    return static_cast<std::int64_t>(candidates.size());
}

}  // namespace corvane
