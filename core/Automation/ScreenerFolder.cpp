/*
 * Decides whether a mailbox may take blocked senders' mail, settling missing mailboxes, the inbox
 * and labels itself and leaving the rest to MoveTarget::refusal.
 */
#include "Automation/ScreenerFolder.h"

#include "Automation/MoveTarget.h"

namespace corvane::ScreenerFolder {

std::optional<ScreenerError::Case> refusal(
    const std::optional<Mailbox>& mailbox, std::int64_t accountId, AccountKind kind)
{
    if (!mailbox || mailbox->role == MailboxRole::inbox) {
        return ScreenerError::Case::invalidFolder;
    }
    if (mailbox->isLabel) {
        // Labels never reach MoveTarget::refusal, so this test has to check the account itself.
        const bool gmailLabel = kind == AccountKind::gmail && mailbox->accountId == accountId
            && mailbox->role == MailboxRole::custom;
        return gmailLabel ? std::nullopt : std::optional(ScreenerError::Case::invalidFolder);
    }
    if (const auto refused = MoveTarget::refusal(mailbox, accountId)) {
        return *refused == MoveTarget::Refusal::deleting ? ScreenerError::Case::deletingFolder
                                                         : ScreenerError::Case::invalidFolder;
    }
    return std::nullopt;
}

}  // namespace corvane::ScreenerFolder
