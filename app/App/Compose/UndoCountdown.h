#pragma once

#include <chrono>
#include <cmath>

namespace corvane {

// The whole seconds an undo banner shows as left before its send may start: rounded up, so the
// last second shows 1, and never below 0 once the deadline has passed.
inline int undoSecondsLeft(std::chrono::system_clock::time_point deadline, std::chrono::system_clock::time_point now)
{
    const double left = std::ceil(std::chrono::duration<double>(deadline - now).count());
    return left < 1 ? 0 : static_cast<int>(left);
}

}  // namespace corvane
