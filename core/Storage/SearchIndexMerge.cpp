#include "Storage/SearchIndexMerge.h"

#include "Database/Connection.h"
#include "Database/DatabasePool.h"

#include <sqlite3.h>

namespace corvane::SearchIndex {

namespace {

// Index pages a step writes: some 1 MB, a few tens of milliseconds.
constexpr int stepPages = 250;

// One step of merging every segment into one; whether it did any work, which FTS5 tells by
// changing more than one row.
bool mergeStep(Connection& db)
{
    const sqlite3_int64 before = sqlite3_total_changes64(db.handle());
    // A negative count brings every segment onto one level and merges them all.
    db.execute("INSERT INTO message_fts (message_fts, rank) VALUES ('merge', ?)", -stepPages);
    return sqlite3_total_changes64(db.handle()) - before >= 2;
}

}  // namespace

std::int64_t segmentCount(Connection& db)
{
    Statement statement = db.prepare("SELECT count(DISTINCT segid) FROM message_fts_idx");
    return statement.step() ? statement.columnInt64(0) : 0;
}

bool mergeWhenFragmented(DatabasePool& pool, std::stop_token stop, std::int64_t most)
{
    if (pool.read([](Connection& db) { return segmentCount(db); }) <= most) {
        return false;
    }
    bool merged = false;
    while (!stop.stop_requested() && pool.write([](Connection& db) { return mergeStep(db); })) {
        merged = true;
    }
    return merged;
}

}  // namespace corvane::SearchIndex
