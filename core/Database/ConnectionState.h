#pragma once

#include "Database/ChangeTracker.h"

#include <optional>
#include <set>
#include <string>

struct sqlite3;

namespace corvane {

// What a Connection and its statements share. Heap-allocated so that the authorizer's
// context pointer stays valid when the Connection moves.
struct ConnectionState {
    sqlite3* handle = nullptr;

    // Filled by the authorizer while one of our own prepares runs; statements that
    // SQLite's own modules prepare while stepping are not ours to record.
    bool preparing = false;
    std::set<std::string> preparedReads;
    std::set<std::string> preparedWrites;
    std::set<std::string> preparedDeletes;
    bool preparedSchemaChange = false;
    std::optional<SavepointOperation> preparedSavepoint;

    bool recordingReads = false;
    std::set<std::string> recordedReads;
    ChangeTracker changes;

    ~ConnectionState();
};

}  // namespace corvane
