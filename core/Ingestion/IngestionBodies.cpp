#include "Ingestion/Ingestion.h"

#include "Attachments/AttachmentKind.h"
#include "MIME/MIME.h"
#include "Platform/Clock.h"
#include "Storage/AttachmentStore.h"
#include "Database/Connection.h"
#include "Storage/Records.h"
#include "Storage/SearchIndex.h"

#include <map>

namespace corvane {

namespace {

// Names are stored decoded; they may still hold RFC 2047 words when the engine passes them on.
std::string decodedFilename(const std::string& filename)
{
    if (filename.find("=?") == std::string::npos) {
        return filename;
    }
    return MIME::decodeEncodedWords(filename);
}

}  // namespace

void Ingestion::saveBody(std::int64_t messageId, const std::string& text, const std::optional<std::string>& html,
    const std::vector<GmailMapping::AttachmentInfo>& attachments, BodyState state) const
{
    // Blobs first, outside the write, which keeps it short. Should the write fail or the message
    // be gone, they stay unreferenced: content-addressed files are harmless.
    const std::string textKey = store_.blobs().put(toBytes(text));
    std::optional<std::string> htmlKey;
    if (html && !html->empty()) {
        htmlKey = store_.blobs().put(toBytes(*html));
    }
    std::map<std::string, std::string> attachmentKeys;
    for (const GmailMapping::AttachmentInfo& part : attachments) {
        if (part.data && static_cast<std::int64_t>(part.data->size()) <= eagerAttachmentLimit) {
            attachmentKeys.insert_or_assign(part.partId, store_.blobs().put(*part.data));
        }
    }
    const auto now = store_.clock().now();

    store_.database()->writer().write([&](Connection& db) {
        std::optional<Message> message = fetchByKey<Message>(db, messageId);
        if (!message) {
            return;
        }
        message->bodyBlob = textKey;
        // An earlier HTML body goes when the new one has none.
        message->htmlBlob = htmlKey;
        message->bodyState = state;
        message->hasAttachments = false;
        for (const GmailMapping::AttachmentInfo& part : attachments) {
            // A part shows as a file unless it is inline and named by a Content-ID.
            message->hasAttachments
                = message->hasAttachments || !part.isInline || !AttachmentStore::bareContentId(part.contentId);
        }
        update(db, *message);

        std::string attachmentNames;
        for (const GmailMapping::AttachmentInfo& part : attachments) {
            std::optional<Attachment> attachment = fetchOne<Attachment>(
                db, "SELECT * FROM attachment WHERE message_id = ? AND part_id = ?", messageId, part.partId);
            if (!attachment) {
                attachment = Attachment{
                    .id = std::nullopt, .messageId = messageId, .partId = part.partId, .quarantined = true};
            }
            attachment->filename = decodedFilename(part.filename);
            attachment->mimeType = part.mimeType;
            attachment->size = part.size;
            attachment->contentId = AttachmentStore::bareContentId(part.contentId);
            attachment->isInline = part.isInline;
            if (const auto key = attachmentKeys.find(part.partId); key != attachmentKeys.end()) {
                attachment->blob = key->second;
            }
            corvane::save(db, *attachment);
            db.execute("UPDATE attachment SET kind = ? WHERE id = ?",
                toString(AttachmentKinds::of(attachment->filename, attachment->mimeType)), *attachment->id);

            // Indexed as stored, decoded, so a search finds the name the user sees.
            if (!attachmentNames.empty()) {
                attachmentNames += ' ';
            }
            attachmentNames += attachment->filename;
        }

        SearchDocument document = Ingestion::document(*message, text);
        document.attachmentNames = std::move(attachmentNames);
        SearchIndex::index(db, messageId, document, now);
    });
}

}  // namespace corvane
