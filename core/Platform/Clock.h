#pragma once

#include <chrono>

namespace corvane {

// The time source of every component that reads the time, so tests run in simulated time.
class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
};

class SystemClock final : public Clock {
public:
    TimePoint now() const override { return std::chrono::system_clock::now(); }

    // The process-wide instance, for callers that do not inject one.
    static const SystemClock& shared();
};

}  // namespace corvane
