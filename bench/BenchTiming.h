#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace corvane::bench {

struct Timing {
    double medianMilliseconds = 0;
    double p95Milliseconds = 0;
};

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
    std::sort(milliseconds.begin(), milliseconds.end());
    if (milliseconds.empty()) {
        return {};
    }
    const auto at = [&](double fraction) {
        const auto index = static_cast<std::size_t>(fraction * static_cast<double>(milliseconds.size() - 1) + 0.5);
        return milliseconds[std::min(index, milliseconds.size() - 1)];
    };
    return {at(0.5), at(0.95)};
}

// "NAME: N rows, median X ms, p95 Y ms"
void printTiming(const std::string& name, std::size_t rows, const Timing& timing);

}  // namespace corvane::bench
