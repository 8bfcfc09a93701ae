#include "Benchmarks.h"

#include "BenchTiming.h"
#include "Coding/StoredForms.h"
#include "Database/Connection.h"
#include "Storage/MailStore.h"
#include "Storage/SearchStore.h"

#include <stdexcept>

namespace corvane::bench {

namespace {

constexpr std::int64_t limit = 200;

// The ranking's clock: the wall clock, or by default the newest message's date, as for a mailbox
// whose last mail has just arrived (the generated mail is dated from 2023 on, one to thirty
// minutes apart, so it ends long before or after the wall clock).
std::chrono::system_clock::time_point rankingClock(const BenchArguments& arguments, const StorageLocation& location)
{
    const std::string clock = arguments.optional("now").value_or("newest");
    if (clock == "wall") {
        return std::chrono::system_clock::now();
    }
    if (clock != "newest") {
        throw std::invalid_argument("--now is newest or wall");
    }
    MailStore store(AppDatabase::open(location), BlobStore(location.blobsDirectory()));
    const auto newest = store.database()->reader().read([](Connection& db) {
        Statement statement = db.prepare("SELECT date FROM message ORDER BY date DESC LIMIT 1");
        return statement.step() ? StoredForms::parseDate(statement.columnTextView(0)) : std::nullopt;
    });
    return newest.value_or(std::chrono::system_clock::now());
}

std::size_t search(MailStore& store, const std::string& text, std::chrono::system_clock::time_point now)
{
    return store.database()->reader().read(
        [&](Connection& db) { return SearchStore::search(db, text, limit, now).size(); });
}

}  // namespace

// The search field's query over all accounts with the application's limit of 200 rows, on a
// database made by `corvane-bench ingest`. With --cold, each run starts with the database's
// files out of the page cache and times opening the database and one query, as the first
// search after the application starts.
int runSearch(const BenchArguments& arguments)
{
    const StorageLocation location{arguments.required("data-dir")};
    const std::string text = arguments.required("query");
    const bool cold = arguments.flag("cold");
    const int runs = static_cast<int>(arguments.number("runs", cold ? 10 : 50));
    if (runs < 1) {
        throw std::invalid_argument("--runs must be at least 1");
    }
    const auto now = rankingClock(arguments, location);

    std::size_t rows = 0;
    if (cold) {
        std::vector<double> milliseconds;
        for (int run = 0; run < runs; ++run) {
            dropFromPageCache(location);
            const auto started = std::chrono::steady_clock::now();
            MailStore store(AppDatabase::open(location), BlobStore(location.blobsDirectory()));
            rows = search(store, text, now);
            milliseconds.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        }
        printTiming("cold open and search \"" + text + "\"", rows, summarise(std::move(milliseconds)));
        return 0;
    }

    MailStore store(AppDatabase::open(location), BlobStore(location.blobsDirectory()));
    const Timing timing = timeRuns(runs, [&] { rows = search(store, text, now); });
    printTiming("search \"" + text + "\"", rows, timing);
    return 0;
}

}  // namespace corvane::bench
