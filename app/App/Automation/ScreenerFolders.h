#pragma once

#include "CoreModel/AccountTree.h"
#include "CoreModel/Mailbox.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

// Which folders blocked senders' mail may go to, for the screener pane and the block sheet.
namespace ScreenerFolders {

// The account's mailboxes ScreenerFolder::refusal allows, in the tree's order: archive and custom
// folders, and on Gmail user labels but never All Mail; nothing when no tree has the account.
std::vector<Mailbox> folders(const std::vector<AccountTree>& trees, std::int64_t accountId);
// The block sheet's first choice: the first offered archive folder, if any.
std::optional<std::int64_t> initialChoice(const std::vector<Mailbox>& offered);
// An account's section title: its display name, or its address when that is empty.
QString accountTitle(const Account& account);

}  // namespace ScreenerFolders

}  // namespace corvane
