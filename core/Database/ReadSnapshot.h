#pragma once

struct sqlite3_snapshot;

namespace corvane {

class Connection;

// The snapshot of a connection's open read, which other connections of the same file may then
// read in: what they read is what it reads, whatever commits meanwhile.
class ReadSnapshot {
public:
    // Taken on the thread that uses `reader`, inside its read.
    explicit ReadSnapshot(Connection& reader);
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;
    ~ReadSnapshot();

    // Whether `other`, inside a transaction that has not yet read, now reads this snapshot.
    bool enter(Connection& other) const;

private:
    sqlite3_snapshot* snapshot_ = nullptr;
    // SQLite records no snapshot of a log that has had no commit since it was made; such a read
    // sees the database file alone, which no checkpoint can change while it lasts.
    bool ofLogWithoutCommits_ = false;
};

}  // namespace corvane
