#pragma once

#include "CoreModel/Bytes.h"

#include <cstdint>
#include <optional>
#include <string>

namespace corvane::GmailMapping {

// One attachment part of a message as a provider engine hands it to the store; the Gmail,
// IMAP and Graph engines all produce it.
struct AttachmentInfo {
    // Unique within its message.
    std::string partId;
    // As the message names the part: may still hold RFC 2047 encoded words.
    std::string filename;
    std::string mimeType;
    // Bytes as the server reports them.
    std::int64_t size = 0;
    // Gmail and Graph strip angle brackets and blanks; IMAP passes on what its client gives.
    std::optional<std::string> contentId;
    // Shown inside the body.
    bool isInline = false;
    // The part's content, when the engine already holds it.
    std::optional<Bytes> data;

    friend bool operator==(const AttachmentInfo&, const AttachmentInfo&) = default;
};

}  // namespace corvane::GmailMapping
