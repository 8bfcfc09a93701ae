#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

// A conversation of one account (table thread). Created with both counts 0; the ingestion's
// recount sets the counts and the last date from its messages.
struct MailThread {
    std::optional<std::int64_t> id;
    std::int64_t accountId = 0;
    // Unique within the account when present.
    std::optional<std::string> remoteThreadId;
    std::string subjectNorm;
    std::chrono::system_clock::time_point lastDate;
    std::int64_t messageCount = 0;
    std::int64_t unreadCount = 0;

    friend bool operator==(const MailThread&, const MailThread&) = default;
};

}  // namespace corvane
