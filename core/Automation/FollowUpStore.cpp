#include "Automation/FollowUpStore.h"

#include "Coding/StoredForms.h"
#include "Database/Connection.h"
#include "Database/Statement.h"

#include <nlohmann/json.hpp>

namespace corvane {

void FollowUpStore::insertFollowUp(Connection& db, std::int64_t accountId, const MIME::OutgoingMessage& outgoing,
    std::chrono::system_clock::time_point sentAt, double after, std::chrono::system_clock::time_point now)
{
    nlohmann::json recipients = nlohmann::json::array();
    for (const auto* list : {&outgoing.to, &outgoing.cc}) {
        for (const EmailAddress& recipient : *list) {
            recipients.push_back(recipient.address);
        }
    }
    const auto due = sentAt
        + std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(after));
    db.execute(
        "INSERT INTO followup_reminder (account_id, message_id_header, subject, recipients_json, sent_at, due_at, "
        "state, surfaced_at, created_at) VALUES (?, ?, ?, ?, ?, ?, 'waiting', NULL, ?) "
        "ON CONFLICT (account_id, message_id_header) DO UPDATE SET due_at = excluded.due_at, "
        "sent_at = excluded.sent_at, state = 'waiting', surfaced_at = NULL",
        accountId, outgoing.messageId, outgoing.subject, StoredForms::writeJson(recipients),
        StoredForms::formatDate(sentAt), StoredForms::formatDate(due), StoredForms::formatDate(now));
}

void FollowUpStore::removeFollowUp(Connection& db, std::int64_t accountId, const std::string& messageIdHeader)
{
    db.execute("DELETE FROM followup_reminder WHERE account_id = ? AND message_id_header = ? AND state = 'waiting'",
        accountId, messageIdHeader);
}

}  // namespace corvane
