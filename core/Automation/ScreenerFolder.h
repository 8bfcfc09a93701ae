#pragma once

#include "Automation/ScreenerError.h"
#include "CoreModel/AccountKind.h"
#include "CoreModel/Mailbox.h"

#include <cstdint>
#include <optional>

namespace corvane {

// What may hold a blocked sender's mail: the one test behind the screener's stored folder, its
// blocking and the folders the views offer. An archive or custom folder of the account, and on
// Gmail also a user label (filing there adds the label and takes INBOX off); never the all-mail
// pseudo-mailbox ("ALL"), a Microsoft category (a tag, no place mail can be moved to), the
// inbox, Sent or Drafts.
namespace ScreenerFolder {

// Nothing when the account's blocked mail may go to the mailbox; else invalidFolder, or
// deletingFolder for trash and spam.
std::optional<ScreenerError::Case> refusal(
    const std::optional<Mailbox>& mailbox, std::int64_t accountId, AccountKind kind);

}  // namespace ScreenerFolder

}  // namespace corvane
