#include "App/SidebarSnapshot.h"

#include "Automation/ScreenerStore.h"
#include "Queue/QueueStore.h"
#include "Storage/SidebarStore.h"

namespace corvane {

SidebarSnapshot SidebarSnapshot::read(Connection& db)
{
    SidebarSnapshot snapshot;
    snapshot.accountTrees = SidebarStore::accountTrees(db);
    snapshot.unifiedUnreadCount = SidebarStore::unifiedUnreadCount(db);
    snapshot.queueSummary = QueueStore::queueSummary(db);
    snapshot.snoozedCount = SidebarStore::snoozedCount(db);
    // The scheduled count (at the time of the read) comes with scheduled sends, between the
    // snoozed count and the screener's.
    snapshot.screenerPendingCount = ScreenerStore::screenerPendingCount(db);
    snapshot.screenerInUse = ScreenerStore::screenerInUse(db);
    snapshot.flaggedCount = SidebarStore::flaggedCount(db);
    return snapshot;
}

}  // namespace corvane
