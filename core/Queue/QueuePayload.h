#pragma once

#include "Queue/MailAction.h"
#include "Queue/QueuedAction.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

// What the payload column of a queue row holds, as JSON text (QueueStore::encode and decode).
// State and start time live here rather than in columns, so changing either rewrites the text.
struct QueuePayload {
    std::optional<std::int64_t> messageId;
    MailAction action;
    QueuedAction::State state = QueuedAction::State::pending;
    // Kept to the microsecond: the stored number is seconds since 2001-01-01 UTC.
    std::optional<std::chrono::system_clock::time_point> notBefore;
    // Stored as "sendAttempted": true, left out while false, so readers that do not know the key
    // read the row as before.
    bool sendAttempted = false;
    // Stored as "remoteDraftId" when present: the server draft a provider builds a send in.
    std::optional<std::string> remoteDraftId;

    friend bool operator==(const QueuePayload&, const QueuePayload&) = default;
};

}  // namespace corvane
