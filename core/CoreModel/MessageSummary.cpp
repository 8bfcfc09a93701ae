/*
 * Hashes a message-list row by mixing its fields into one seed in a fixed order. Every field that
 * equality compares takes part, so equal rows hash alike.
 */
#include "CoreModel/MessageSummary.h"

#include "Platform/Hash.h"

#include <functional>

std::size_t std::hash<corvane::MessageSummary>::operator()(const corvane::MessageSummary& summary) const noexcept
{
    std::size_t seed = 0;
    // An absent time still mixes in a constant, so a time held only in snoozedUntil and the same
    // time held only in followUpSentAt feed different sequences.
    const auto mixTime = [&seed](const std::optional<std::chrono::system_clock::time_point>& time) {
        corvane::hashCombine(seed, time ? std::hash<std::int64_t>{}(time->time_since_epoch().count()) : 0x5bd1e995U);
    };
    corvane::hashCombineValue<std::int64_t>(seed, summary.id);
    corvane::hashCombineValue<std::int64_t>(seed, summary.accountId);
    corvane::hashCombineValue<std::string>(seed, summary.accountColor);
    corvane::hashCombineValue<std::string>(seed, summary.accountName);
    corvane::hashCombineValue<std::string>(seed, summary.senderDisplay);
    corvane::hashCombineValue<std::string>(seed, summary.subject);
    corvane::hashCombineValue<std::string>(seed, summary.snippet);
    mixTime(summary.date);
    // Each flag has its own bit, so one mix covers all four: a seen row with attachments and no
    // other flag gives 1 | 4 = 5.
    corvane::hashCombine(seed,
        static_cast<std::size_t>(summary.isSeen) | static_cast<std::size_t>(summary.isFlagged) << 1
            | static_cast<std::size_t>(summary.hasAttachments) << 2
            | static_cast<std::size_t>(summary.returnedFromSnooze) << 3);
    mixTime(summary.snoozedUntil);
    mixTime(summary.followUpSentAt);
    return seed;
}
