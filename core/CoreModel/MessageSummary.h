#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// One row of the message list, identified by id.
struct MessageSummary {
    std::int64_t id = 0;
    std::int64_t accountId = 0;
    // A colour name of the account palette.
    std::string accountColor;
    // The account's display name when not empty, else its address.
    std::string accountName;
    // The sender's name when not empty, else the sender's address; on a pinned follow-up, the
    // first recipient of the reminder.
    std::string senderDisplay;
    std::string subject;
    std::string snippet;
    std::chrono::system_clock::time_point date;
    bool isSeen = false;
    bool isFlagged = false;
    bool hasAttachments = false;
    // Set only in the snoozed list.
    std::optional<std::chrono::system_clock::time_point> snoozedUntil;
    // True only on rows pinned because they came back from snooze.
    bool returnedFromSnooze = false;
    // The send time of a due follow-up reminder, only on rows pinned for it.
    std::optional<std::chrono::system_clock::time_point> followUpSentAt;

    friend bool operator==(const MessageSummary&, const MessageSummary&) = default;
};

}  // namespace corvane

template <>
struct std::hash<corvane::MessageSummary> {
    std::size_t operator()(const corvane::MessageSummary& summary) const noexcept;
};
