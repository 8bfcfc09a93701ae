/*
 * Works out the send-later times from the user's calendar instead of adding fixed hours to now, so
 * days that are not 24 hours long still give the right wall time. all() builds the list in time
 * order, label() renders one entry, and pickerStart() relies on that order.
 */
#include "App/Automation/SendLaterPreset.h"

#include "App/Automation/ScheduleTexts.h"
#include "Automation/SnoozePreset.h"

#include <QCoreApplication>

#include <optional>

namespace corvane {

std::vector<SendLaterPreset> SendLaterPreset::all(TimePoint now, const ZonedCalendar& calendar)
{
    std::vector<SendLaterPreset> presets;
    const std::optional<TimePoint> today = calendar.startOfDay(now);
    // A day the calendar cannot give stays empty here, which skips both tomorrow entries but not
    // Monday.
    const std::optional<TimePoint> tomorrow = today ? calendar.addingDays(*today, 1) : std::nullopt;
    if (tomorrow) {
        if (const auto morning = calendar.atHour(*tomorrow, 8)) {
            presets.push_back({QT_TRID_NOOP("scheduled.tomorrowMorning"), *morning});
        }
        if (const auto afternoon = calendar.atHour(*tomorrow, 13)) {
            presets.push_back({QT_TRID_NOOP("scheduled.tomorrowAfternoon"), *afternoon});
        }
    }
    if (const auto monday = SnoozePresets::date(SnoozePreset::nextWeek, now, calendar)) {
        // On Sunday the coming Monday is tomorrow, which the two entries above already offer.
        if (!tomorrow || calendar.startOfDay(*monday) != tomorrow) {
            presets.push_back({QT_TRID_NOOP("scheduled.monday"), *monday});
        }
    }
    return presets;
}

QString SendLaterPreset::label(const ZonedCalendar& calendar, const QLocale& locale) const
{
    return QCoreApplication::translate(nullptr, title) + QStringLiteral("  ") + ScheduleTexts::weekdayTime(date, calendar, locale);
}

SendLaterPreset::TimePoint SendLaterPreset::pickerStart(TimePoint now, const ZonedCalendar& calendar)
{
    const std::vector<SendLaterPreset> presets = all(now, calendar);
    return presets.empty() ? now + std::chrono::hours(1) : presets.front().date;
}

}  // namespace corvane
