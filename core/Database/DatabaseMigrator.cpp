#include "Database/DatabaseMigrator.h"

#include "Platform/Log.h"
#include "Database/DatabaseError.h"
#include "Database/DatabasePool.h"

#include <sqlite3.h>

#include <utility>

namespace corvane {

void DatabaseMigrator::registerMigration(Migration migration)
{
    migrations_.push_back(std::move(migration));
}

std::set<std::string> DatabaseMigrator::appliedIdentifiers(Connection& connection)
{
    std::set<std::string> identifiers;
    if (!connection.tableExists(bookkeepingTable)) {
        return identifiers;
    }
    auto statement = connection.prepare(std::string("SELECT identifier FROM ") + bookkeepingTable);
    while (statement.step()) {
        identifiers.insert(statement.columnText(0));
    }
    return identifiers;
}

void DatabaseMigrator::migrate(DatabasePool& pool) const
{
    pool.writeWithoutTransaction([this](Connection& writer) {
        writer.execute(
            std::string("CREATE TABLE IF NOT EXISTS ") + bookkeepingTable + " (identifier TEXT NOT NULL PRIMARY KEY)");
        const std::set<std::string> applied = appliedIdentifiers(writer);
        for (const Migration& migration : migrations_) {
            if (!applied.contains(migration.identifier)) {
                apply(writer, migration);
            }
        }
    });
}

void DatabaseMigrator::apply(Connection& writer, const Migration& migration) const
{
    auto enforcement = writer.prepare("PRAGMA foreign_keys");
    enforcement.step();
    const bool enforced = enforcement.columnInt64(0) != 0;
    enforcement.reset();

    // Enforcement can only change outside a transaction; with it off a step may rebuild a
    // table that other rows refer to, and the check below still refuses a broken reference.
    writer.execute("PRAGMA foreign_keys = OFF");
    // Turns enforcement back on: restore() on success, where its failure is the caller's; the
    // destructor after a failed step, where the step's error is the one to pass on.
    struct Enforcement {
        Connection& writer;
        bool pending;
        void restore()
        {
            if (std::exchange(pending, false)) {
                writer.execute("PRAGMA foreign_keys = ON");
            }
        }
        ~Enforcement()
        {
            try {
                restore();
            } catch (const DatabaseError& error) {
                Log::error("storage", std::string("Kunde inte slå på främmande nycklar igen: ") + error.what());
            }
        }
    } restoring{writer, enforced};

    {
        Transaction transaction(writer, TransactionKind::immediate);
        migration.step(writer);
        writer.execute(
            std::string("INSERT INTO ") + bookkeepingTable + " (identifier) VALUES (?)", migration.identifier);
        auto violations = writer.prepare("PRAGMA foreign_key_check");
        if (violations.step()) {
            throw DatabaseError(SQLITE_CONSTRAINT, SQLITE_CONSTRAINT_FOREIGNKEY,
                "FOREIGN KEY constraint violation in table " + violations.columnText(0));
        }
        violations.reset();
        transaction.commit();
    }
    restoring.restore();
}

}  // namespace corvane
