/*
 * Gathers the sidebar's values into one SidebarSnapshot by querying the stores one after another
 * on the same connection. Nothing is caught, so an exception from a query leaves read() without a
 * partly filled snapshot.
 */
#include "App/SidebarSnapshot.h"

#include "Automation/ScheduledSendStore.h"
#include "Automation/ScreenerStore.h"
#include "Queue/QueueStore.h"
#include "Storage/SidebarStore.h"

namespace corvane {

SidebarSnapshot SidebarSnapshot::read(Connection& db, std::chrono::system_clock::time_point now)
{
    SidebarSnapshot snapshot;
    snapshot.accountTrees = SidebarStore::accountTrees(db);
    snapshot.unifiedUnreadCount = SidebarStore::unifiedUnreadCount(db);
    snapshot.queueSummary = QueueStore::queueSummary(db);
    snapshot.snoozedCount = SidebarStore::snoozedCount(db);
    // The one value that depends on `now`.
    snapshot.scheduledCount = ScheduledSendStore::scheduledCount(db, now);
    snapshot.screenerPendingCount = ScreenerStore::screenerPendingCount(db);
    snapshot.screenerInUse = ScreenerStore::screenerInUse(db);
    snapshot.flaggedCount = SidebarStore::flaggedCount(db);
    return snapshot;
}

}  // namespace corvane
