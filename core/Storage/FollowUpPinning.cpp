/*
 * Puts the messages of due follow-up reminders above a list that is already loaded. The query
 * picks one message per reminder, latest surfaced first, and each becomes a summary that carries
 * the sent date and, where one can be read, the first recipient in place of the sender. The merge
 * then appends the loaded rows, leaving out those already pinned, up to the limit.
 */
#include "Storage/MessageListStore.h"

#include "Coding/JsonCodingError.h"
#include "Coding/StoredForms.h"
#include "Database/ColumnCoding.h"
#include "Database/Connection.h"

#include <algorithm>
#include <unordered_set>

namespace corvane {

namespace {

// The first recipient when the stored list is a non-empty JSON list of strings.
std::optional<std::string> firstRecipient(const std::optional<std::string>& recipientsJson)
{
    if (!recipientsJson) {
        return std::nullopt;
    }
    nlohmann::json recipients;
    try {
        recipients = StoredForms::readJson(*recipientsJson);
    } catch (const JsonCodingError&) {
        return std::nullopt;
    }
    if (!recipients.is_array() || recipients.empty()) {
        return std::nullopt;
    }
    // One entry of another type rejects the whole list: ["Ann", 5] gives nothing, although its
    // first entry is a string.
    for (const nlohmann::json& recipient : recipients) {
        if (!recipient.is_string()) {
            return std::nullopt;
        }
    }
    return recipients.front().get<std::string>();
}

}  // namespace

std::vector<MessageSummary> MessageListStore::pinningFollowUps(
    Connection& db, std::vector<MessageSummary> summaries, std::optional<std::int64_t> accountId, std::int64_t limit)
{
    // Several stored copies of the sent message (one per folder) share its Message-ID: the
    // lowest id stands for them, so each reminder is one row.
    Statement statement = db.prepare(R"sql(
        SELECT m.id, m.account_id, a.color, a.display_name AS account_name, a.email AS account_email,
               m.from_name, m.from_addr, m.subject, m.snippet, m.date, m.is_seen, m.is_flagged,
               m.has_attachments, f.sent_at AS follow_up_sent_at, f.recipients_json
        FROM followup_reminder f
        JOIN account a ON a.id = f.account_id AND a.status = 'active'
        JOIN message m ON m.id = (SELECT MIN(c.id) FROM message c
                                  WHERE c.message_id_header = f.message_id_header
                                    AND c.account_id = f.account_id)
        WHERE f.state = 'due'
          AND (?1 IS NULL OR f.account_id = ?1)
        ORDER BY f.surfaced_at DESC, f.id DESC
        LIMIT ?2)sql");
    statement.bind(1, accountId);
    // This caps the reminders read; the caller's limit applies later, to the merged list.
    statement.bind(2, pinnedRowLimit);

    std::vector<MessageSummary> pinned;
    int sentAtColumn = -1;
    int recipientsColumn = -1;
    while (statement.step()) {
        // Column positions are the same for each row, so they are looked up by name once, on the
        // first; -1 means not looked up yet.
        if (sentAtColumn < 0) {
            for (int column = 0; column < statement.columnCount(); ++column) {
                const std::string name = statement.columnName(column);
                sentAtColumn = name == "follow_up_sent_at" ? column : sentAtColumn;
                recipientsColumn = name == "recipients_json" ? column : recipientsColumn;
            }
        }
        MessageSummary summary = MessageListStore::summary(statement);
        summary.followUpSentAt = ColumnForms::readDate(columnValue(statement, sentAtColumn), "follow_up_sent_at");
        // Without a readable recipient the row keeps the sender text that summary gave it.
        if (const auto recipient = firstRecipient(statement.optionalText(recipientsColumn))) {
            summary.senderDisplay = *recipient;
        }
        pinned.push_back(std::move(summary));
    }
    // With nothing to pin the list goes back as it came, without being cut to the limit.
    if (pinned.empty()) {
        return summaries;
    }

    return pinnedAbove(std::move(pinned), std::move(summaries), limit);
}

std::vector<MessageSummary> pinnedAbove(
    std::vector<MessageSummary> pinned, std::vector<MessageSummary> rest, std::int64_t limit)
{
    std::unordered_set<std::int64_t> pinnedIds;
    // The ids are collected before pinned is moved from below.
    for (const MessageSummary& summary : pinned) {
        pinnedIds.insert(summary.id);
    }
    // A negative limit counts as 0; cast directly to an unsigned size it would become a huge one.
    const auto wanted = static_cast<std::size_t>(std::max<std::int64_t>(limit, 0));
    std::vector<MessageSummary> merged = std::move(pinned);
    for (MessageSummary& summary : rest) {
        if (merged.size() >= wanted) {
            break;
        }
        // Example: pinned 7, 9 and rest 9, 4, 2 with limit 3 give 7, 9, 4: the second 9 is skipped
        // and 2 no longer fits.
        if (!pinnedIds.contains(summary.id)) {
            merged.push_back(std::move(summary));
        }
    }
    // Reached when the pinned rows alone exceed the limit; the last of them are dropped.
    if (merged.size() > wanted) {
        merged.resize(wanted);
    }
    return merged;
}

}  // namespace corvane
