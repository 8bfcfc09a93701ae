#pragma once

#include "Storage/StorageLocation.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace corvane::bench {

struct Timing {
    double medianMilliseconds = 0;
    double p95Milliseconds = 0;
};

// Median and 95th percentile of the samples.
Timing summarise(std::vector<double> milliseconds);

// Seconds passed since `started`, for the benchmarks that time one long run.
inline double secondsSince(std::chrono::steady_clock::time_point started)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// Runs the body a few times untimed to warm the caches, then `runs` times timed.
template <class Body>
Timing timeRuns(int runs, Body&& body)
{
    for (int warmUp = 0; warmUp < 3; ++warmUp) {
        body();
    }
    std::vector<double> milliseconds;
    milliseconds.reserve(static_cast<std::size_t>(runs));
    for (int run = 0; run < runs; ++run) {
        const auto started = std::chrono::steady_clock::now();
        body();
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    }
    return summarise(std::move(milliseconds));
}

// Bytes this process has caused to be written to storage so far (/proc/self/io: written less
// what was truncated away before it reached the disk).
struct ProcessWrites {
    std::int64_t bytes = 0;

    static ProcessWrites now();
    ProcessWrites operator-(const ProcessWrites& earlier) const { return {bytes - earlier.bytes}; }
};

// Reads this process has made so far (/proc/self/io): SQLite reads a page with each call that
// misses its own cache, so their count is the pages it read; and the bytes that came from storage
// rather than the page cache.
struct ProcessReads {
    std::int64_t calls = 0;
    std::int64_t storageBytes = 0;

    static ProcessReads now();
    ProcessReads operator-(const ProcessReads& earlier) const
    {
        return {calls - earlier.calls, storageBytes - earlier.storageBytes};
    }
};

// Asks the kernel to drop the cached pages of the database's own files, and no others, as after
// a reboot.
void dropFromPageCache(const StorageLocation& location);

// "NAME: N rows, median X ms, p95 Y ms"
void printTiming(const std::string& name, std::size_t rows, const Timing& timing);
// The same followed by ", P pages read" (the median over the runs).
void printTiming(const std::string& name, std::size_t rows, const Timing& timing, double pagesRead);

// The median of the values; 0 for none.
double median(std::vector<double> values);

}  // namespace corvane::bench
