#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

// One attachment part of a message (table attachment). The table's kind column is set by
// SQL after insertion and is not carried, so updates through the record keep it.
struct Attachment {
    std::optional<std::int64_t> id;
    std::int64_t messageId = 0;
    // The engine's identifier of the part; unique within the message.
    std::string partId;
    std::string filename;
    std::string mimeType;
    std::int64_t size = 0;
    std::optional<std::string> contentId;
    bool isInline = false;
    // Blob key of the stored bytes; absent until they are stored.
    std::optional<std::string> blob;
    bool quarantined = true;

    friend bool operator==(const Attachment&, const Attachment&) = default;
};

}  // namespace corvane
