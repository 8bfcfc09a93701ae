/*
 * Builds the message to send from a draft's fields, leaving out the HTML body and the content ids
 * when the draft is plain.
 */
#include "Compose/Draft.h"

namespace corvane {

EmailAddress Draft::from() const
{
    return EmailAddress{
        .name = fromName.empty() ? std::nullopt : std::optional<std::string>(fromName),
        .address = fromEmail,
    };
}

MIME::OutgoingMessage Draft::outgoing(std::chrono::system_clock::time_point date) const
{
    // Used both as the From address and for the Message-ID, so the two agree.
    const EmailAddress sender = from();
    std::vector<MIME::OutgoingAttachment> outgoingAttachments;
    outgoingAttachments.reserve(attachments.size());
    for (const DraftAttachment& attachment : attachments) {
        // Only the path is passed on; the file's bytes are not read here.
        outgoingAttachments.push_back(MIME::OutgoingAttachment{
            .filename = attachment.filename,
            .mimeType = attachment.mimeType,
            // A plain message has no HTML that could show an image inline.
            .contentId = isPlain ? std::nullopt : attachment.contentId,
            .path = attachment.path,
            .data = std::nullopt,
        });
    }
    // A draft has no field for a scheduled time, so both schedule values start empty and a caller
    // that schedules the message must fill them in.
    return MIME::OutgoingMessage{
        .from = sender,
        .to = to,
        .cc = cc,
        .bcc = bcc,
        .subject = subject,
        .body = bodyText,
        .htmlBody = isPlain ? std::nullopt : bodyHtml,
        .attachments = std::move(outgoingAttachments),
        .inReplyTo = inReplyTo,
        .references = references,
        .date = date,
        .messageId = MIME::newMessageId(sender),
        .draftId = id,
        .scheduledAt = std::nullopt,
        .providerScheduled = std::nullopt,
    };
}

}  // namespace corvane
