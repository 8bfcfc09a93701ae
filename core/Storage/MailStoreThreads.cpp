#include "Storage/MailStore.h"

#include "Storage/Connection.h"

namespace corvane {

void MailStore::recountThreads(Connection& db, const std::set<std::int64_t>& ids)
{
    if (ids.empty()) {
        return;
    }
    // Counted from the rows through message_thread. Unlike the mailbox counters, the unread
    // count does not look at the screener. Stored dates are fixed-width UTC text, so the
    // greatest text is the latest date.
    Statement count
        = db.prepare("SELECT COUNT(*), COALESCE(SUM(is_seen = 0), 0), MAX(date) FROM message WHERE thread_id = ?");
    Statement update = db.prepare("UPDATE thread SET message_count = ?, unread_count = ?, last_date = ? WHERE id = ?");
    Statement remove = db.prepare("DELETE FROM thread WHERE id = ?");
    for (const std::int64_t id : ids) {
        count.reset();
        count.bind(1, id);
        count.step();
        const std::int64_t messages = count.columnInt64(0);
        const std::int64_t unread = count.columnInt64(1);
        const std::string lastDate = count.columnText(2);
        count.reset();
        if (messages == 0) {
            remove.reset();
            remove.bind(1, id);
            remove.run();
        } else {
            update.reset();
            update.bindAll(messages, unread, lastDate, id);
            update.run();
        }
    }
}

}  // namespace corvane
