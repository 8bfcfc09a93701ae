#include "Benchmarks.h"

#include "BenchTiming.h"
#include "SearchRuns.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane::bench {

namespace {

// A common word, a rare name, a sender, a short prefix, two common words, and no match.
const std::vector<std::string> defaultQueries{"meeting", "tuulikki", "from:karlsson", "pr", "meeting agenda", "zebra"};

// The medians of each round's runs, for one side.
struct Rounds {
    std::vector<double> milliseconds;
    std::vector<double> reads;
    std::size_t rows = 0;

    void add(const std::vector<SearchRun>& runs)
    {
        SearchColumns columns = columnsOf(runs);
        milliseconds.push_back(median(std::move(columns.milliseconds)));
        reads.push_back(median(std::move(columns.reads)));
        rows = runs.back().rows;
    }
};

void printSide(const char* name, const Rounds& rounds)
{
    std::printf("  %-8s median %8.2f ms (rounds %.2f to %.2f), %6.0f reads, %zu rows\n", name,
        median(rounds.milliseconds), *std::min_element(rounds.milliseconds.begin(), rounds.milliseconds.end()),
        *std::max_element(rounds.milliseconds.begin(), rounds.milliseconds.end()), median(rounds.reads),
        rounds.rows);
}

}  // namespace

// The search on a database made by `ingest` (--against) beside libnotmuch on a folder made by
// `maildir` with the same arguments (--data-dir), for each query warm and then cold, in rounds
// that alternate between the two so that a change in the machine's load falls on both; the
// medians over the rounds' medians, their spread, and the ratio of ours to notmuch's.
int runSearchSideBySide(const BenchArguments& arguments)
{
    const std::filesystem::path notmuchDir = arguments.required("data-dir");
    const std::filesystem::path corvaneDir = arguments.required("against");
    const int rounds = static_cast<int>(arguments.number("rounds", 5));
    const int warmRuns = static_cast<int>(arguments.number("runs", 20));
    const int coldRuns = static_cast<int>(arguments.number("cold-runs", 3));
    if (rounds < 1 || warmRuns < 1 || coldRuns < 1) {
        throw std::invalid_argument("--rounds, --runs and --cold-runs must be at least 1");
    }
    const std::vector<std::string> queries
        = arguments.optional("query") ? std::vector<std::string>{*arguments.optional("query")} : defaultQueries;
    const auto now = rankingClock(corvaneDir, false);

    std::printf("%-18s %-5s %12s %12s %8s\n", "query", "", "corvane ms", "notmuch ms", "ratio");
    std::vector<std::string> summary;
    for (const std::string& query : queries) {
        for (const bool cold : {false, true}) {
            Rounds ours;
            Rounds theirs;
            const int runs = cold ? coldRuns : warmRuns;
            for (int round = 0; round < rounds; ++round) {
                ours.add(corvaneSearchRuns(corvaneDir, query, cold, runs, now));
                theirs.add(notmuchSearchRuns(notmuchDir, query, cold, runs));
            }
            const double ourMedian = median(ours.milliseconds);
            const double theirMedian = median(theirs.milliseconds);
            std::printf("\"%s\" %s, %d rounds of %d:\n", query.c_str(), cold ? "cold (open and search)" : "warm",
                rounds, runs);
            printSide("corvane", ours);
            printSide("notmuch", theirs);
            char line[160];
            std::snprintf(line, sizeof line, "%-18s %-5s %12.2f %12.2f %8.2f", ("\"" + query + "\"").c_str(),
                cold ? "cold" : "warm", ourMedian, theirMedian, theirMedian > 0 ? ourMedian / theirMedian : 0.0);
            summary.emplace_back(line);
            std::fflush(stdout);
        }
    }
    std::printf("\n%-18s %-5s %12s %12s %8s\n", "query", "", "corvane ms", "notmuch ms", "ratio");
    for (const std::string& line : summary) {
        std::printf("%s\n", line.c_str());
    }
    return 0;
}

}  // namespace corvane::bench
