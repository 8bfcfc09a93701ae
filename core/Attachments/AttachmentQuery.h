#pragma once

#include "Attachments/AttachmentKind.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

// A filter of the attachment library. Every field is meant to be set by whoever builds it;
// equality covers them all, so an observation restarts when any filter changes.
struct AttachmentQuery {
    // Free text; every word must occur literally in the file name, subject, sender name or address.
    std::string text;
    std::optional<AttachmentKind> kind;
    // Only messages from this address (ASCII case ignored).
    std::optional<std::string> sender;
    // Only messages dated at or after this time.
    std::optional<std::chrono::system_clock::time_point> since;
    std::optional<std::int64_t> accountId;
    // Only messages that involve this address in any role.
    std::optional<std::string> contact;
    std::int64_t limit = 0;

    friend bool operator==(const AttachmentQuery&, const AttachmentQuery&) = default;
};

}  // namespace corvane
