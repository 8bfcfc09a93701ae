#pragma once

#include "CoreModel/AccountTree.h"

#include <cstdint>
#include <vector>

namespace corvane {

class Connection;

// The sidebar's reads: the account trees and the counters beside the smart mailboxes.
class SidebarStore {
public:
    static std::vector<AccountTree> accountTrees(Connection& db);
    // The stored unread counters of the inbox-role mailboxes of active accounts.
    static std::int64_t unifiedUnreadCount(Connection& db);
    // Flagged messages of active accounts that are not waiting in the screener.
    static std::int64_t flaggedCount(Connection& db);
    // Messages with a snooze time, of every account.
    static std::int64_t snoozedCount(Connection& db);
};

}  // namespace corvane
