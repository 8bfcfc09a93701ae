#pragma once

#include "Platform/ZonedCalendar.h"

#include <array>
#include <chrono>
#include <optional>
#include <string_view>

namespace corvane {

// The wake times the snooze menu offers, in menu order; the send-later menu borrows nextWeek.
enum class SnoozePreset { laterToday, thisEvening, tomorrow, weekend, nextWeek };

namespace SnoozePresets {

inline constexpr std::array<SnoozePreset, 5> allCases{SnoozePreset::laterToday, SnoozePreset::thisEvening,
    SnoozePreset::tomorrow, SnoozePreset::weekend, SnoozePreset::nextWeek};

// The case name ("laterToday" …).
std::string_view rawValue(SnoozePreset preset);
std::optional<SnoozePreset> fromRawValue(std::string_view raw);

// The preset's wake time at `now` on the user's calendar; nothing when the menu does not offer it
// at that moment (this evening from 17:00 on, the weekend on Saturday and Sunday) or when the
// calendar gives no date.
std::optional<std::chrono::system_clock::time_point> date(
    SnoozePreset preset, std::chrono::system_clock::time_point now, const ZonedCalendar& calendar);

}  // namespace SnoozePresets

}  // namespace corvane
