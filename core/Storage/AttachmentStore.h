#pragma once

#include "Attachments/AttachmentItem.h"
#include "Attachments/AttachmentQuery.h"
#include "Attachments/AttachmentSender.h"
#include "CoreModel/Attachment.h"
#include "CoreModel/Message.h"
#include "Storage/AttachmentInfo.h"
#include "Storage/MailStore.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane {

class Connection;

// Attachment rows as the engines report them, and the attachment library's reads.
class AttachmentStore {
public:
    explicit AttachmentStore(MailStore store);

    // A part is visible (shown as a file) when it is not inline or has no Content-ID.
    // The Content-ID as a "cid:" reference names it: surrounding blanks and one pair of angle
    // brackets removed. Nothing when no text is left, since no reference can name it then.
    static std::optional<std::string> bareContentId(const std::optional<std::string>& contentId);
    // Flags the account's messages with these remote ids whose body has not been fetched; their
    // part lists follow later. No transaction for an empty list.
    void markHasAttachments(std::int64_t accountId, const std::vector<std::string>& remoteIds) const;
    // The account's messages flagged as having attachments that have no attachment row yet,
    // newest first.
    std::vector<Message> messagesNeedingAttachmentInfo(
        std::int64_t accountId, std::int64_t limit, const std::set<std::int64_t>& excluding) const;
    // Adds a row for each part not stored yet (stored rows stay as they are) and sets the
    // message's has_attachments from the whole list. Nothing for a message that is gone.
    void saveAttachmentInfo(std::int64_t messageId, const std::vector<GmailMapping::AttachmentInfo>& attachments) const;
    // Visible attachments, newest message first; the text's first 8 words match literally.
    static std::vector<AttachmentItem> attachmentLibrary(Connection& db, const AttachmentQuery& query);
    // Senders of visible attachments by lower-cased address, most attachments first.
    static std::vector<AttachmentSender> attachmentSenders(Connection& db, std::int64_t limit);
    // Messages of all accounts still waiting for their part list.
    static std::int64_t attachmentInfoPendingCount(Connection& db);
    // Sorted by message date, message id and attachment id within each chunk of 500 ids.
    std::vector<Attachment> visibleAttachments(const std::vector<std::int64_t>& messageIds) const;
    // The message's thread by date, or the message alone when it has none; empty when it is gone.
    std::vector<Message> threadMessages(std::int64_t messageId) const;
    // A mailbox that holds the message, to show it in: an inbox first, then the lowest in sort
    // order; nothing when it is in none.
    std::optional<std::int64_t> mailboxToReveal(std::int64_t messageId) const;

private:
    MailStore store_;
};

}  // namespace corvane
