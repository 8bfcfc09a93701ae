#pragma once

#include "CoreModel/Mailbox.h"

#include <cstdint>
#include <optional>

namespace corvane {

class Connection;

// Where the automation may file an account's mail: an archive or custom folder of that account.
// Rule moves and the screener's folder for blocked senders apply the same test.
namespace MoveTarget {

enum class Refusal {
    // Missing, of another account, a label, Sent, Drafts or the all-mail pseudo-mailbox ("ALL").
    invalid,
    // Trash or spam: filing there would delete the mail.
    deleting,
};

// Nothing when a move of the account's mail may go to the mailbox; the inbox passes.
std::optional<Refusal> refusal(const std::optional<Mailbox>& mailbox, std::int64_t accountId);
// The same for the stored mailbox with that id, read inside the caller's transaction.
std::optional<Refusal> refusal(Connection& db, std::int64_t mailboxId, std::int64_t accountId);

}  // namespace MoveTarget

}  // namespace corvane
