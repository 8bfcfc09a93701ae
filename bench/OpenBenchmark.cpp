#include "Benchmarks.h"

#include "Storage/AppDatabase.h"
#include "Storage/DatabaseMigrator.h"

#include <chrono>
#include <cstdio>

namespace corvane::bench {

// Opens DIR/corvane.sqlite through the application's open sequence (creating or migrating
// it) and leaves it in place.
int runOpen(const BenchArguments& arguments)
{
    const StorageLocation location{arguments.required("data-dir")};
    const auto started = std::chrono::steady_clock::now();
    const auto database = AppDatabase::open(location);
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - started;

    const auto recorded = database->reader().read(
        [](Connection& db) { return DatabaseMigrator::appliedIdentifiers(db).size(); });
    std::printf("open: %s in %.2f ms (%zu migrations recorded)\n", location.databaseURL().c_str(), elapsed.count(),
                recorded);
    return 0;
}

}  // namespace corvane::bench
