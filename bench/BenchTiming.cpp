/*
 * Turns raw samples and the kernel's per-process counters into the figures the benchmarks print.
 * The counters are running totals, so a caller takes one snapshot before the work and one after,
 * and subtracts them. Samples are taken by value because sorting reorders them.
 */
#include "BenchTiming.h"

#include "PageCache.h"

#include <cstdio>
#include <fstream>
#include <map>

namespace corvane::bench {

void dropFromPageCache(const StorageLocation& location)
{
    const std::string database = location.databaseURL().string();
    // In WAL mode SQLite keeps recent pages in the -wal file, so dropping the main file alone
    // would leave those cached.
    for (const std::string& path : {database, database + "-wal", database + "-shm"}) {
        testing::dropFromPageCache(std::filesystem::path(path));
    }
}

Timing summarise(std::vector<double> milliseconds)
{
    if (milliseconds.empty()) {
        return {};
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    const auto at = [&](double fraction) {
        // Adding 0.5 before truncating rounds to the nearest rank. With 20 samples p95 gives
        // 18.55, so index 18, and the median gives 10, the upper of the two middle samples.
        const auto index = static_cast<std::size_t>(fraction * static_cast<double>(milliseconds.size() - 1) + 0.5);
        return milliseconds[std::min(index, milliseconds.size() - 1)];
    };
    return {at(0.5), at(0.95)};
}

namespace {

// This process's I/O counters, by their names in /proc/self/io ("write_bytes:", "syscr:", ...).
std::map<std::string, std::int64_t> ioCounters()
{
    std::ifstream io("/proc/self/io");
    std::map<std::string, std::int64_t> counters;
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value) {
        counters[key] = value;
    }
    return counters;
}

}  // namespace

ProcessWrites ProcessWrites::now()
{
    std::map<std::string, std::int64_t> counters = ioCounters();
    // operator[] yields 0 for a counter that was not read, so an unreadable /proc/self/io gives
    // zeros rather than an error.
    return {counters["write_bytes:"] - counters["cancelled_write_bytes:"]};
}

ProcessReads ProcessReads::now()
{
    std::map<std::string, std::int64_t> counters = ioCounters();
    return {.calls = counters["syscr:"], .storageBytes = counters["read_bytes:"]};
}

double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // An even count averages the middle pair: 1, 2, 3, 10 gives 2.5.
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void printTiming(const std::string& name, std::size_t rows, const Timing& timing, double pagesRead)
{
    std::printf("%s: %zu rows, median %.2f ms, p95 %.2f ms, %.0f pages read\n", name.c_str(), rows,
        timing.medianMilliseconds, timing.p95Milliseconds, pagesRead);
    std::fflush(stdout);
}

void printTiming(const std::string& name, std::size_t rows, const Timing& timing)
{
    std::printf("%s: %zu rows, median %.2f ms, p95 %.2f ms\n", name.c_str(), rows, timing.medianMilliseconds,
        timing.p95Milliseconds);
    std::fflush(stdout);
}

}  // namespace corvane::bench
