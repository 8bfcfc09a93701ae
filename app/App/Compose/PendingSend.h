#pragma once

#include "CoreModel/ScheduledSendMode.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace corvane {

// A queued send inside its undo window, shown as an undo banner; identified by its queue row.
struct PendingSend {
    // The queued "send" row.
    std::int64_t opId = 0;
    std::int64_t draftId = 0;
    // As typed in the compose window.
    QString subject;
    // The account of the chosen sender.
    std::int64_t accountId = 0;
    // The time of queueing plus the undo delay.
    std::chrono::system_clock::time_point deadline;
    // The send-later time; nothing for an immediate send.
    std::optional<std::chrono::system_clock::time_point> scheduledAt;
    ScheduledSendMode mode = ScheduledSendMode::local;

    friend bool operator==(const PendingSend&, const PendingSend&) = default;
};

}  // namespace corvane
