#include "BenchTiming.h"

#include <cstdio>

namespace corvane::bench {

void printTiming(const std::string& name, std::size_t rows, const Timing& timing)
{
    std::printf("%s: %zu rows, median %.2f ms, p95 %.2f ms\n", name.c_str(), rows, timing.medianMilliseconds,
        timing.p95Milliseconds);
    std::fflush(stdout);
}

}  // namespace corvane::bench
