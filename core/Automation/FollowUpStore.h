#pragma once

#include "MIME/OutgoingMessage.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace corvane {

class Connection;

// Follow-up reminders (table followup_reminder) as a queued send registers and withdraws them,
// inside the caller's write transaction.
class FollowUpStore {
public:
    // A waiting reminder for the message, due `after` seconds (elapsed time, not calendar days)
    // after `sentAt`; its recipients are the To and Cc addresses without names. A reminder for
    // the same account and Message-ID is set waiting again with the new times, keeping its
    // subject, recipients and creation time. Throws database and JSON coding errors.
    static void insertFollowUp(Connection& db, std::int64_t accountId, const MIME::OutgoingMessage& outgoing,
        std::chrono::system_clock::time_point sentAt, double after, std::chrono::system_clock::time_point now);
    // Deletes the message's reminder while it is still waiting; a due, replied or dismissed one
    // stays.
    static void removeFollowUp(Connection& db, std::int64_t accountId, const std::string& messageIdHeader);
};

}  // namespace corvane
