#pragma once

#include "Database/Connection.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace corvane {

class DatabasePool;

struct Migration {
    std::string identifier;
    // Runs inside the migration's write transaction on the writer.
    std::function<void(Connection&)> step;
};

// Applies named migrations once each, in registration order, and records them in its
// bookkeeping table. It never erases a database.
class DatabaseMigrator {
public:
    static constexpr const char* bookkeepingTable = "schema_migration";

    // Each migration runs with foreign-key checks deferred to a whole-database check before commit.
    void registerMigration(Migration migration);
    const std::vector<Migration>& migrations() const { return migrations_; }

    // Every identifier the database records, known to this migrator or not; empty when the
    // bookkeeping table does not exist yet.
    static std::set<std::string> appliedIdentifiers(Connection& connection);

    // Stops at the first failing migration with its error; those before it stay applied.
    void migrate(DatabasePool& pool) const;

private:
    void apply(Connection& writer, const Migration& migration) const;

    std::vector<Migration> migrations_;
};

}  // namespace corvane
