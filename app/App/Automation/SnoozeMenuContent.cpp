/*
 * Turns the snooze presets into menu entries for one moment. make() asks for each preset's time,
 * then joins presetName() and format() into the entry's text, and format() takes its clock pattern
 * from hourMinuteFormat(). Nothing is cached, so the entries hold only for the `now` passed in.
 */
#include "App/Automation/SnoozeMenuContent.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace corvane {

namespace {

QDateTime zoned(std::chrono::system_clock::time_point time, const QTimeZone& zone)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, zone);
}

}  // namespace

QString SnoozeMenuContent::presetName(SnoozePreset preset)
{
    switch (preset) {
    case SnoozePreset::laterToday:
        return qtTrId("snooze.laterToday");
    case SnoozePreset::thisEvening:
        return qtTrId("snooze.thisEvening");
    case SnoozePreset::tomorrow:
        return qtTrId("snooze.tomorrow");
    case SnoozePreset::weekend:
        return qtTrId("snooze.weekend");
    case SnoozePreset::nextWeek:
        return qtTrId("snooze.nextWeek");
    }
    // Reached only by a value outside the listed cases; without a default, compilers can warn when
    // a preset is added.
    return {};
}

QString SnoozeMenuContent::format(
    TimePoint date, TimePoint now, const ZonedCalendar& calendar, const QLocale& locale)
{
    QTimeZone zone(QByteArray::fromStdString(calendar.timeZone()));
    // A zone name Qt does not know falls back to UTC, so a weekday and time still come out.
    if (!zone.isValid()) {
        zone = QTimeZone::utc();
    }
    const QDateTime shown = zoned(date, zone);
    const QString time = locale.toString(shown.time(), hourMinuteFormat(locale));
    // Calendar days are compared, not elapsed time: at 23:30, a wake time of 00:30 is one hour off
    // yet gets its weekday.
    if (shown.date() == zoned(now, zone).date()) {
        return time;
    }
    return locale.dayName(shown.date().dayOfWeek(), QLocale::ShortFormat) + QLatin1Char(' ') + time;
}

QString SnoozeMenuContent::hourMinuteFormat(const QLocale& locale)
{
    // Takes the separator along with the seconds: "HH:mm:ss" becomes "HH:mm", and "h:mm:ss AP"
    // becomes "h:mm AP".
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    return locale.timeFormat(QLocale::ShortFormat).remove(seconds);
}

SnoozeMenuContent SnoozeMenuContent::make(
    TimePoint now, const ZonedCalendar& calendar, const QLocale& locale, bool showsSnoozed)
{
    SnoozeMenuContent content{.offersCancel = showsSnoozed};
    for (const SnoozePreset preset : SnoozePresets::allCases) {
        // A preset without a time at this moment gets no entry; the rest keep the order of
        // allCases.
        if (const auto date = SnoozePresets::date(preset, now, calendar)) {
            content.presets.push_back(Entry{.preset = preset,
                .text = presetName(preset) + QStringLiteral("  ") + format(*date, now, calendar, locale),
                .date = *date});
        }
    }
    return content;
}

SnoozeMenuContent::TimePoint SnoozeMenuContent::customInitial(TimePoint now, const ZonedCalendar& calendar)
{
    return SnoozePresets::date(SnoozePreset::tomorrow, now, calendar).value_or(now + std::chrono::hours(1));
}

}  // namespace corvane
