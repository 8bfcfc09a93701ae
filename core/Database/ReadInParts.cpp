/*
 * Runs the parts in two passes: a concurrent one that marks each part that ran, then a loop on the
 * calling thread for whatever stayed unmarked.
 */
#include "Database/ReadInParts.h"

#include "Database/DatabasePool.h"
#include "Database/ReadSnapshot.h"
#include "Platform/SideBySide.h"

#include <stop_token>

namespace corvane {

void readInParts(DatabasePool* pool, Connection& caller, const std::vector<std::function<void(Connection&)>>& parts)
{
    if (parts.empty()) {
        return;
    }
    // Not vector<bool>, whose packed bits would make threads marking different parts write to the
    // same byte.
    std::vector<char> ran(parts.size(), false);
    if (pool && parts.size() > 1) {
        // Taken here: the caller's connection is for one thread at a time.
        const ReadSnapshot snapshot(caller);
        std::stop_source noWait;
        noWait.request_stop();
        sideBySide(parts.size(), [&](std::size_t part, bool ownThread) {
            // A part other than the first that got no thread of its own is left unmarked for the
            // loop below.
            if (part == 0) {
                parts[0](caller);
                ran[0] = true;
            } else if (ownThread) {
                ran[part] = pool->readAside(parts[part], noWait.get_token(), &snapshot);
            }
        });
    }
    for (std::size_t part = 0; part < parts.size(); ++part) {
        if (!ran[part]) {
            parts[part](caller);
        }
    }
}

}  // namespace corvane
