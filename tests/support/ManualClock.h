#pragma once

#include "Platform/Clock.h"

namespace corvane::testing {

// A clock that moves only when a test moves it.
class ManualClock final : public Clock {
public:
    explicit ManualClock(TimePoint start = TimePoint(std::chrono::seconds(1'740'820'530)))
        : now_(start)
    {
    }

    TimePoint now() const override { return now_; }
    void advance(std::chrono::system_clock::duration step) { now_ += step; }
    void set(TimePoint time) { now_ = time; }

private:
    TimePoint now_;
};

}  // namespace corvane::testing
