#pragma once

#include "Database/TableChanges.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// A SAVEPOINT, RELEASE or ROLLBACK TO statement, as SQLite's authorizer names it.
struct SavepointOperation {
    enum class Kind { begin, release, rollbackTo };
    Kind kind;
    std::string name;
};

// What a connection's statements changed, kept apart for each open savepoint so that a
// rollback to one forgets the changes it undid.
class ChangeTracker {
public:
    // Before a statement steps: what it may change goes to the innermost open savepoint.
    void record(const std::set<std::string>& written, const std::set<std::string>& deletedFrom, bool schemaChanged);
    void recordAllTables();
    // After a savepoint statement succeeded.
    void apply(const SavepointOperation& operation);
    bool hasOpenSavepoints() const { return !savepoints_.empty(); }
    // The transaction ended, so no savepoint is open any more. What they hold stays: a
    // rollback of the whole transaction is the writer's business, not ours.
    void transactionEnded();
    TableChanges take();

private:
    struct Savepoint {
        std::string name;
        TableChanges changes;
    };

    TableChanges& innermost();
    // The innermost open savepoint of that name, or end().
    std::vector<Savepoint>::iterator find(std::string_view name);

    TableChanges outside_;
    std::vector<Savepoint> savepoints_;
};

}  // namespace corvane
