/*
 * Narrows one account's mailboxes to those that blocked mail may be moved to, and picks the
 * default and the section title shown with them. The list folders() builds is what initialChoice()
 * searches, and both only read their arguments, so no state is kept between calls.
 */
#include "App/Automation/ScreenerFolders.h"

#include "Automation/ScreenerFolder.h"

#include <algorithm>

namespace corvane::ScreenerFolders {

std::vector<Mailbox> folders(const std::vector<AccountTree>& trees, std::int64_t accountId)
{
    const auto tree
        = std::find_if(trees.begin(), trees.end(), [accountId](const AccountTree& t) { return t.id() == accountId; });
    std::vector<Mailbox> offered;
    if (tree == trees.end()) {
        return offered;
    }
    // The core's test, so a folder offered here is never one blocking refuses.
    std::copy_if(tree->mailboxes.begin(), tree->mailboxes.end(), std::back_inserter(offered), [&](const Mailbox& m) {
        // initialChoice() answers with an id, so a mailbox that has none yet could not be chosen
        // and is left out.
        return m.id && !ScreenerFolder::refusal(m, accountId, tree->account.kind);
    });
    return offered;
}

std::optional<std::int64_t> initialChoice(const std::vector<Mailbox>& offered)
{
    const auto archive = std::find_if(
        offered.begin(), offered.end(), [](const Mailbox& m) { return m.role == MailboxRole::archive; });
    // The id is itself optional; for a list from folders() it is set.
    return archive == offered.end() ? std::nullopt : archive->id;
}

QString accountTitle(const Account& account)
{
    return QString::fromStdString(account.displayName.empty() ? account.email : account.displayName);
}

}  // namespace corvane::ScreenerFolders
