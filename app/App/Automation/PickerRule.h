#pragma once

#include <chrono>

namespace corvane {

// The date and time picker hands on only a time still ahead: checked each time it redraws and
// again when the choice is confirmed.
inline bool canConfirmPick(std::chrono::system_clock::time_point date, std::chrono::system_clock::time_point now)
{
    return date > now;
}

}  // namespace corvane
