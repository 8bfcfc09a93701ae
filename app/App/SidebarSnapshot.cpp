#include "App/SidebarSnapshot.h"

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
    // The scheduled count (at the time of the read), the screener's pending senders and whether
    // any account uses the screener come with the automation store, in this order, between the
    // snoozed and the flagged count.
    snapshot.flaggedCount = SidebarStore::flaggedCount(db);
    return snapshot;
}

}  // namespace corvane
