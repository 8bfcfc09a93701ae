/*
 * Turns a snooze preset into a wake time on the user's calendar and maps presets to and from their
 * names. date() reads the calendar fields of now once, decides from the hour or weekday whether
 * the preset applies, and leaves the arithmetic to laterToday() or dayAt(). An empty result from
 * the calendar at some step becomes an empty result of the whole.
 */
#include "Automation/SnoozePreset.h"

namespace corvane::SnoozePresets {

namespace {

using TimePoint = std::chrono::system_clock::time_point;

// Weekdays count from Sunday as 1 to Saturday as 7; the day arithmetic in date() depends on this
// numbering.
constexpr int saturday = 7;
constexpr int sunday = 1;

// Three hours on, rounded up to the next quarter hour, seconds dropped.
std::optional<TimePoint> laterToday(TimePoint now, const ZonedCalendar& calendar)
{
    // Nothing holds the result to the same day: at 22:00 it is 01:00 tomorrow.
    const TimePoint later = now + std::chrono::hours(3);
    const auto fields = calendar.fields(later);
    if (!fields) {
        return std::nullopt;
    }
    // At 14:07:30, three hours on is 17:07:30, so past is 7, 8 minutes are added and the floor
    // gives 17:15.
    const int past = fields->minute % 15;
    const TimePoint rounded = later + std::chrono::minutes(past == 0 ? 0 : 15 - past);
    // Whole minutes since the epoch are whole minutes in every zone in use today.
    return std::chrono::floor<std::chrono::minutes>(rounded);
}

// Start of today, `days` later, at `hour`:00.
std::optional<TimePoint> dayAt(TimePoint now, const ZonedCalendar& calendar, int days, int hour)
{
    // Counting from the start of the day keeps the current time of day out of the result.
    const auto start = calendar.startOfDay(now);
    const auto day = start ? calendar.addingDays(*start, days) : std::nullopt;
    return day ? calendar.atHour(*day, hour) : std::nullopt;
}

}  // namespace

std::string_view rawValue(SnoozePreset preset)
{
    switch (preset) {
    case SnoozePreset::laterToday:
        return "laterToday";
    case SnoozePreset::thisEvening:
        return "thisEvening";
    case SnoozePreset::tomorrow:
        return "tomorrow";
    case SnoozePreset::weekend:
        return "weekend";
    case SnoozePreset::nextWeek:
        return "nextWeek";
    }
    return {};
}

std::optional<SnoozePreset> fromRawValue(std::string_view raw)
{
    for (const SnoozePreset preset : allCases) {
        if (rawValue(preset) == raw) {
            return preset;
        }
    }
    return std::nullopt;
}

std::optional<TimePoint> date(SnoozePreset preset, TimePoint now, const ZonedCalendar& calendar)
{
    const auto fields = calendar.fields(now);
    if (!fields) {
        return std::nullopt;
    }
    switch (preset) {
    case SnoozePreset::laterToday:
        return laterToday(now, calendar);
    case SnoozePreset::thisEvening:
        return fields->hour <= 16 ? dayAt(now, calendar, 0, 18) : std::nullopt;
    case SnoozePreset::tomorrow:
        return dayAt(now, calendar, 1, 8);
    case SnoozePreset::weekend:
        if (fields->weekday == saturday || fields->weekday == sunday) {
            return std::nullopt;
        }
        // Monday (2) gives 5 days and Friday (6) gives 1.
        return dayAt(now, calendar, saturday - fields->weekday, 9);
    case SnoozePreset::nextWeek:
        // Next Monday: Monday (2) gives 7 days, Saturday (7) gives 2. Sunday needs its own case,
        // since 9 - 1 would skip to the Monday after.
        return dayAt(now, calendar, fields->weekday == sunday ? 1 : 9 - fields->weekday, 8);
    }
    return std::nullopt;
}

}  // namespace corvane::SnoozePresets
