#pragma once

#include "Attachments/AttachmentKind.h"
#include "CoreModel/Attachment.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

// One row of the attachment library: the attachment with what the list shows of its message.
struct AttachmentItem {
    Attachment attachment;
    std::int64_t accountId = 0;
    std::string accountColor;
    std::optional<std::string> senderName;
    std::string senderAddress;
    std::string subject;
    std::chrono::system_clock::time_point date;
    AttachmentKind kind = AttachmentKind::other;
    // The bytes' blob key is set; the file itself may still have to be checked.
    bool isDownloaded = false;

    std::int64_t id() const { return attachment.id.value_or(0); }
    std::string senderDisplay() const { return senderName && !senderName->empty() ? *senderName : senderAddress; }

    friend bool operator==(const AttachmentItem&, const AttachmentItem&) = default;
};

}  // namespace corvane
