#include "Database/ReadSnapshot.h"

#include "Database/Connection.h"

#include <sqlite3.h>

namespace corvane {

namespace {

// A connection that has not yet read may not know the file is in write-ahead-log mode, and then
// cannot open a snapshot; any read tells it.
void readSomething(Connection& connection)
{
    connection.execute("PRAGMA application_id");
}

}  // namespace

ReadSnapshot::ReadSnapshot(Connection& reader)
{
    if (sqlite3_get_autocommit(reader.handle()) != 0) {
        return;
    }
    const int result = sqlite3_snapshot_get(reader.handle(), "main", &snapshot_);
    if (result != SQLITE_OK) {
        snapshot_ = nullptr;
        ofLogWithoutCommits_ = result == SQLITE_ERROR;
    }
}

ReadSnapshot::~ReadSnapshot()
{
    sqlite3_snapshot_free(snapshot_);
}

bool ReadSnapshot::enter(Connection& other) const
{
    if (snapshot_) {
        if (sqlite3_snapshot_open(other.handle(), "main", snapshot_) == SQLITE_OK) {
            return true;
        }
        readSomething(other);
        return sqlite3_snapshot_open(other.handle(), "main", snapshot_) == SQLITE_OK;
    }
    if (!ofLogWithoutCommits_) {
        return false;
    }
    // The same state where the other's read, too, finds a log without commits.
    readSomething(other);
    sqlite3_snapshot* seen = nullptr;
    const int result = sqlite3_snapshot_get(other.handle(), "main", &seen);
    sqlite3_snapshot_free(seen);
    return result == SQLITE_ERROR;
}

}  // namespace corvane
