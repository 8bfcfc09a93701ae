/*
 * Encodes a mail action as a fresh queue row and writes it through the caller's connection, so the
 * row belongs to whatever write the caller has open.
 */
#include "Compose/DraftQueueRows.h"

#include "CoreModel/PendingOperation.h"
#include "Queue/QueueStore.h"
#include "Storage/Records.h"

namespace corvane {

std::int64_t DraftQueueRows::insert(Connection& db, std::int64_t accountId, const MailAction& action,
    std::chrono::system_clock::time_point now, std::optional<std::chrono::system_clock::time_point> notBefore)
{
    PendingOperation row{
        .id = std::nullopt,
        .accountId = accountId,
        .op = std::string(toString(action.kind())),
        .payload = QueueStore::encode(QueuePayload{.action = action, .notBefore = notBefore}),
        .attempts = 0,
        .lastError = std::nullopt,
        .createdAt = now,
    };
    // Qualified because the member of the same name hides the free function.
    corvane::insert(db, row);
    return *row.id;
}

}  // namespace corvane
