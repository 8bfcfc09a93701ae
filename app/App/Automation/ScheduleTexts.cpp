/*
 * Formats send times in the calendar's zone, with day and month names and the time of day taken
 * from the locale.
 */
#include "App/Automation/ScheduleTexts.h"

#include <QDateTime>
#include <QTimeZone>

namespace corvane::ScheduleTexts {

namespace {

QDateTime zoned(std::chrono::system_clock::time_point time, const ZonedCalendar& calendar)
{
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    const QTimeZone zone(QByteArray::fromStdString(calendar.timeZone()));
    // A zone name that Qt does not know falls back to UTC, so a valid date still comes out.
    return QDateTime::fromMSecsSinceEpoch(millis, zone.isValid() ? zone : QTimeZone::utc());
}

}  // namespace

QString weekdayTime(std::chrono::system_clock::time_point time, const ZonedCalendar& calendar, const QLocale& locale)
{
    const QDateTime at = zoned(time, calendar);
    // The weekday uses a fixed pattern, while the time uses the locale's short format and so
    // follows its 12 or 24 hour habit.
    return locale.toString(at, QStringLiteral("ddd ")) + locale.toString(at.time(), QLocale::ShortFormat);
}

QString dayAndTime(std::chrono::system_clock::time_point time, const ZonedCalendar& calendar, const QLocale& locale)
{
    const QDateTime at = zoned(time, calendar);
    return locale.toString(at, QStringLiteral("ddd d MMM ")) + locale.toString(at.time(), QLocale::ShortFormat);
}

}  // namespace corvane::ScheduleTexts
