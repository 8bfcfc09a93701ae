#pragma once

#include "App/MailService.h"
#include "CoreModel/Account.h"
#include "CoreModel/AccountProblem.h"
#include "CoreModel/AccountTree.h"
#include "CoreModel/Mailbox.h"
#include "CoreModel/MailboxSelection.h"
#include "CoreModel/QueueSummary.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// A status mark of an account header: a symbol with its tooltip text.
struct AccountMark {
    QString symbol;
    QString text;
    // Drawn in the warning colour rather than the default one.
    bool warning = false;

    friend bool operator==(const AccountMark&, const AccountMark&) = default;
};

// One row of the sidebar as the list shows it, computed from the model's values so that drawing
// reads nothing else. Rows are matched across updates by `key`, unique among siblings.
struct SidebarItem {
    enum class Kind { section, smartMailbox, folder, favorite, accountHeader, reauthBanner, placeholder };

    Kind kind = Kind::section;
    QString key;
    QString title;
    // A favourite's account name.
    QString subtitle;
    QString accessibleName;
    // A symbol of the icon table (Icons.h); empty for none.
    QString symbol;
    // The stored account colour the icon is tinted with; nothing for the default style.
    std::optional<std::string> tint;
    // Shown only above 0.
    std::int64_t badge = 0;
    // What choosing the row selects; nothing for rows that cannot be chosen.
    std::optional<MailboxSelection> selection;
    std::optional<Mailbox> mailbox;
    std::int64_t accountId = 0;
    // The account and its stored problem, on a re-authorisation banner.
    std::optional<Account> account;
    std::optional<AccountProblem> problem;
    std::vector<AccountMark> marks;
    // A folder the user may drag (the user's own folders and labels).
    bool draggable = false;
    // The account header offers "folders.new".
    bool canCreateFolder = false;
    std::vector<SidebarItem> children;

    friend bool operator==(const SidebarItem&, const SidebarItem&) = default;
};

// What the sidebar is built from.
struct SidebarInput {
    std::vector<Mailbox> favorites;
    std::vector<AccountTree> accountTrees;
    std::int64_t unifiedUnreadCount = 0;
    bool screenerInUse = false;
    std::int64_t screenerPendingCount = 0;
    std::int64_t snoozedCount = 0;
    std::int64_t scheduledCount = 0;
    std::int64_t flaggedCount = 0;
    QueueSummary queueSummary;
    // Nothing while there is no mail service.
    std::optional<std::map<std::int64_t, MailService::SyncStatus>> syncStatus;
    std::map<std::int64_t, AccountProblem> problems;
    // Whether rename, move and delete apply to a mailbox; whether the account's engine manages folders.
    std::function<bool(const Mailbox&)> canManage = [](const Mailbox&) { return false; };
    std::function<bool(std::int64_t accountId)> managesFolders = [](std::int64_t) { return false; };
};

}  // namespace corvane
