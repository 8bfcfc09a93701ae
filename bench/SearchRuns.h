#pragma once

#include "BenchTiming.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace corvane::bench {

// One timed search of the newest or best 200 matches, and the read calls it made: SQLite reads a
// page with each call that misses its own cache, Xapian a block.
struct SearchRun {
    double milliseconds = 0;
    double reads = 0;
    std::size_t rows = 0;
};

// One run of a body that searches and gives the rows it found. The reads are counted outside the
// timed part, less those that counting them makes.
template <class Body>
SearchRun timedSearchRun(Body&& body)
{
    static const std::int64_t countingReads = [] {
        const ProcessReads first = ProcessReads::now();
        return (ProcessReads::now() - first).calls;
    }();
    const ProcessReads readsBefore = ProcessReads::now();
    const auto started = std::chrono::steady_clock::now();
    SearchRun run;
    run.rows = body();
    const auto ended = std::chrono::steady_clock::now();
    run.reads = static_cast<double>((ProcessReads::now() - readsBefore).calls - countingReads);
    run.milliseconds = std::chrono::duration<double, std::milli>(ended - started).count();
    return run;
}

// The runs' times and read counts, each in run order.
struct SearchColumns {
    std::vector<double> milliseconds;
    std::vector<double> reads;
};
SearchColumns columnsOf(const std::vector<SearchRun>& runs);

// The runs' timing, rows and median reads as one line of the bench's output.
void printSearchRuns(const std::string& name, const std::vector<SearchRun>& runs);

// The ranking's clock for a database made by `ingest`: the newest message's date, as for a
// mailbox whose last mail has just arrived, or with `wall` the wall clock.
std::chrono::system_clock::time_point rankingClock(const std::filesystem::path& dataDir, bool wall);

// `runs` searches of TEXT with the search field's limit: warm on one store, opened once and
// searched three times untimed first; cold each opening the store with its files out of the page
// cache, the open timed with the search.
std::vector<SearchRun> corvaneSearchRuns(const std::filesystem::path& dataDir, const std::string& text, bool cold,
    int runs, std::chrono::system_clock::time_point now);

#ifdef CORVANE_BENCH_NOTMUCH
// The same through libnotmuch on a folder made by `maildir`: the newest 200 matches of TEXT, its
// last word as a prefix as in the search field.
std::vector<SearchRun> notmuchSearchRuns(const std::filesystem::path& dataDir, const std::string& text, bool cold, int runs);
#endif

}  // namespace corvane::bench
