#pragma once

#include <QDateTime>

#include <chrono>

namespace corvane::LocalTime {

// A point in time as the date pickers show it, in the local time zone, and back.
inline QDateTime shown(std::chrono::system_clock::time_point time)
{
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}

inline std::chrono::system_clock::time_point timePoint(const QDateTime& time)
{
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(time.toMSecsSinceEpoch()));
}

}  // namespace corvane::LocalTime
