#include "Benchmarks.h"

#include "Storage/AppDatabase.h"
#include "Database/DatabaseMigrator.h"
#include "Storage/Schema.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace corvane::bench {

// Opens DIR/corvane.sqlite through the application's open sequence (creating or migrating
// it) and leaves it in place. With --up-to IDENTIFIER it stops after that migration, which
// leaves a database for the next open to migrate.
int runOpen(const BenchArguments& arguments)
{
    const StorageLocation location{arguments.required("data-dir")};
    std::vector<Migration> migrations = Schema::migrations();
    if (const auto last = arguments.optional("up-to")) {
        const auto found = std::find_if(migrations.begin(), migrations.end(),
            [&](const Migration& migration) { return migration.identifier == *last; });
        if (found == migrations.end()) {
            throw std::invalid_argument("no migration named " + *last);
        }
        migrations.erase(found + 1, migrations.end());
    }
    const auto started = std::chrono::steady_clock::now();
    const auto database = AppDatabase::open(location, migrations);
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - started;

    const auto recorded
        = database->reader().read([](Connection& db) { return DatabaseMigrator::appliedIdentifiers(db).size(); });
    std::printf(
        "open: %s in %.2f ms (%zu migrations recorded)\n", location.databaseURL().c_str(), elapsed.count(), recorded);
    return 0;
}

}  // namespace corvane::bench
