#include "Benchmarks.h"

#include "BenchTiming.h"
#include "Coding/StoredForms.h"
#include "Database/Connection.h"
#include "SearchRuns.h"
#include "Storage/MailStore.h"
#include "Storage/SearchStore.h"

#include <optional>
#include <stdexcept>

namespace corvane::bench {

namespace {

constexpr std::int64_t limit = 200;

std::size_t search(MailStore& store, const std::string& text, std::chrono::system_clock::time_point now)
{
    DatabasePool& pool = store.database()->reader();
    return pool.read([&](Connection& db) {
        return SearchStore::search(
            db, SearchQuery::parse(text), SearchStore::SearchScope::allAccounts(), limit, now, &pool)
            .size();
    });
}

}  // namespace

// The generated mail is dated from 2023 on, one to thirty minutes apart, so it ends long before
// or after the wall clock.
std::chrono::system_clock::time_point rankingClock(const std::filesystem::path& dataDir, bool wall)
{
    if (wall) {
        return std::chrono::system_clock::now();
    }
    const StorageLocation location{dataDir};
    MailStore store(AppDatabase::open(location), BlobStore(location.blobsDirectory()));
    const auto newest = store.database()->reader().read([](Connection& db) {
        Statement statement = db.prepare("SELECT date FROM message ORDER BY date DESC LIMIT 1");
        return statement.step() ? StoredForms::parseDate(statement.columnTextView(0)) : std::nullopt;
    });
    return newest.value_or(std::chrono::system_clock::now());
}

std::vector<SearchRun> corvaneSearchRuns(const std::filesystem::path& dataDir, const std::string& text, bool cold,
    int runs, std::chrono::system_clock::time_point now)
{
    const StorageLocation location{dataDir};
    std::vector<SearchRun> measured;
    if (cold) {
        for (int run = 0; run < runs; ++run) {
            dropFromPageCache(location);
            // Closing the store afterwards is not part of what a person waits for.
            std::optional<MailStore> store;
            measured.push_back(timedSearchRun([&] {
                store.emplace(AppDatabase::open(location), BlobStore(location.blobsDirectory()));
                return search(*store, text, now);
            }));
        }
        return measured;
    }
    MailStore store(AppDatabase::open(location), BlobStore(location.blobsDirectory()));
    for (int warmUp = 0; warmUp < 3; ++warmUp) {
        search(store, text, now);
    }
    for (int run = 0; run < runs; ++run) {
        measured.push_back(timedSearchRun([&] { return search(store, text, now); }));
    }
    return measured;
}

// The search field's query over all accounts with the application's limit of 200 rows, on a
// database made by `corvane-bench ingest`. With --cold, each run starts with the database's
// files out of the page cache and times opening the database and one query, as the first
// search after the application starts.
int runSearch(const BenchArguments& arguments)
{
    const std::filesystem::path dataDir = arguments.required("data-dir");
    const std::string text = arguments.required("query");
    const bool cold = arguments.flag("cold");
    const int runs = static_cast<int>(arguments.number("runs", cold ? 10 : 50));
    if (runs < 1) {
        throw std::invalid_argument("--runs must be at least 1");
    }
    const std::string clock = arguments.optional("now").value_or("newest");
    if (clock != "newest" && clock != "wall") {
        throw std::invalid_argument("--now is newest or wall");
    }
    const std::vector<SearchRun> measured
        = corvaneSearchRuns(dataDir, text, cold, runs, rankingClock(dataDir, clock == "wall"));
    printSearchRuns(std::string(cold ? "cold open and search" : "search") + " \"" + text + "\"", measured);
    return 0;
}

SearchColumns columnsOf(const std::vector<SearchRun>& runs)
{
    SearchColumns columns;
    for (const SearchRun& run : runs) {
        columns.milliseconds.push_back(run.milliseconds);
        columns.reads.push_back(run.reads);
    }
    return columns;
}

void printSearchRuns(const std::string& name, const std::vector<SearchRun>& runs)
{
    SearchColumns columns = columnsOf(runs);
    printTiming(name, runs.back().rows, summarise(std::move(columns.milliseconds)), median(std::move(columns.reads)));
}

}  // namespace corvane::bench
