#pragma once

#include "CoreModel/Attachment.h"
#include "CoreModel/MailboxSelection.h"
#include "CoreModel/Message.h"
#include "CoreModel/MessageSummary.h"
#include "Database/DatabaseValue.h"
#include "Database/Statement.h"
#include "Storage/MailStore.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class Connection;

// The message list's reads: the rows of a selection, with the messages back from snooze and the
// due follow-ups pinned above them, and what a list row opens.
class MessageListStore {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    // Pinned rows of one kind (returned snoozes, due follow-ups) per list, whatever its limit.
    static constexpr std::int64_t pinnedRowLimit = 50;

    explicit MessageListStore(MailStore store);

    // One row in the summary row shape, its columns read by name (further columns are ignored).
    // Throws RecordDecodingError for a missing column or a NULL in a required one.
    static MessageSummary summary(const Statement& row);
    // The rows of the selection, at most limit. The unified inbox and folders pin, above their
    // rows by date, messages back from snooze in the 7 days before now, and inbox-role lists pin
    // due follow-ups above those; no message is listed twice for it.
    static std::vector<MessageSummary> messageSummaries(
        Connection& db, const MailboxSelection& selection, std::int64_t limit, TimePoint now);
    // The messages back from snooze within the join text (which ends inside its WHERE clause and
    // comes from code, never from input), then the given rows without them, cut to limit.
    static std::vector<MessageSummary> pinningReturned(Connection& db, std::vector<MessageSummary> summaries,
        std::string_view join, const std::vector<DatabaseValue>& arguments, std::int64_t limit, TimePoint now);
    // The sent messages of due reminders of active accounts (of one account when given), newest
    // surfaced first, at most pinnedRowLimit, followed by the given rows without them, cut to
    // limit. The given list unchanged when no reminder is due.
    static std::vector<MessageSummary> pinningFollowUps(Connection& db, std::vector<MessageSummary> summaries,
        std::optional<std::int64_t> accountId, std::int64_t limit);
    // The summaries of the ids in their order, skipping ids without a row and further copies of a
    // message (same account and Message-ID header); at most limit.
    static std::vector<MessageSummary> summaries(
        Connection& db, const std::vector<std::int64_t>& orderedIds, std::int64_t limit);
    // Every attachment row of the message, inline parts included, by id.
    static std::vector<Attachment> attachments(Connection& db, std::int64_t messageId);
    // The plain body from the blob store, invalid UTF-8 replaced by U+FFFD; nothing when it was
    // never stored. An unreadable file throws.
    std::optional<std::string> bodyText(const Message& message) const;

private:
    MailStore store_;
};

// The pinned rows first, then those of rest whose id none of them has, cut to limit (a negative
// limit counts as 0).
std::vector<MessageSummary> pinnedAbove(
    std::vector<MessageSummary> pinned, std::vector<MessageSummary> rest, std::int64_t limit);

}  // namespace corvane
