#include "Benchmarks.h"

#include "BenchTiming.h"
#include "Storage/MailStore.h"
#include "Storage/SearchStore.h"

#include <stdexcept>

namespace corvane::bench {

// The search field's query over all accounts with the application's limit of 200 rows, on a
// database made by `corvane-bench ingest`.
int runSearch(const BenchArguments& arguments)
{
    const StorageLocation location{arguments.required("data-dir")};
    const std::string text = arguments.required("query");
    const int runs = static_cast<int>(arguments.number("runs", 50));
    if (runs < 1) {
        throw std::invalid_argument("--runs must be at least 1");
    }
    constexpr std::int64_t limit = 200;
    MailStore store(AppDatabase::open(location), BlobStore(location.blobsDirectory()));
    const auto now = std::chrono::system_clock::now();

    std::size_t rows = 0;
    const Timing timing = timeRuns(runs, [&] {
        rows = store.database()->reader().read(
            [&](Connection& db) { return SearchStore::search(db, text, limit, now).size(); });
    });
    printTiming("search \"" + text + "\"", rows, timing);
    return 0;
}

}  // namespace corvane::bench
