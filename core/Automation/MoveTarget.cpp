/*
 * Decides whether automation may file mail in a mailbox, by account, label flag, role and remote
 * id.
 */
#include "Automation/MoveTarget.h"

#include "Database/Connection.h"
#include "Storage/Records.h"

namespace corvane::MoveTarget {

std::optional<Refusal> refusal(const std::optional<Mailbox>& mailbox, std::int64_t accountId)
{
    if (!mailbox || mailbox->accountId != accountId || mailbox->isLabel) {
        return Refusal::invalid;
    }
    // There is no default, so a newly added role would pass on to the test below and could be
    // accepted.
    switch (mailbox->role) {
    case MailboxRole::sent:
    case MailboxRole::drafts:
        return Refusal::invalid;
    case MailboxRole::trash:
    case MailboxRole::spam:
        return Refusal::deleting;
    case MailboxRole::inbox:
    case MailboxRole::archive:
    case MailboxRole::custom:
        break;
    }
    // Tested apart from the role, which alone would let this mailbox through.
    if (mailbox->remoteId == "ALL") {
        return Refusal::invalid;
    }
    return std::nullopt;
}

std::optional<Refusal> refusal(Connection& db, std::int64_t mailboxId, std::int64_t accountId)
{
    return refusal(fetchByKey<Mailbox>(db, mailboxId), accountId);
}

}  // namespace corvane::MoveTarget
