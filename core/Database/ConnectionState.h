#pragma once

#include "Database/ChangeTracker.h"
#include "Database/Statement.h"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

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

    // Statements that Connection::prepare made and their owners gave back, reset and unbound,
    // by their text: preparing (with the authorizer's bookkeeping) costs more than running many
    // small statements, so a loop of writes prepares each text once. Emptied when a statement
    // changes the schema, after which the tables a statement touches may differ.
    static constexpr std::size_t reusableStatementLimit = 128;
    std::unordered_multimap<std::string, Statement> reusableStatements;

    // Finalizes the kept statements before the connection closes.
    ~ConnectionState();
};

}  // namespace corvane
