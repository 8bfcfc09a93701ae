#pragma once

#include "Automation/SnoozePreset.h"
#include "Platform/ZonedCalendar.h"

#include <QLocale>
#include <QString>

#include <chrono>
#include <vector>

namespace corvane {

// The snooze menu's entries at one moment: the presets that give a time then, each labelled with
// its name and wake time, and whether cancelling is offered. Built anew each time the menu opens.
// GUI thread (texts are looked up).
struct SnoozeMenuContent {
    using TimePoint = std::chrono::system_clock::time_point;

    struct Entry {
        SnoozePreset preset;
        // The preset's name, two spaces, the wake time.
        QString text;
        TimePoint date;
    };

    std::vector<Entry> presets;
    // Only while the Snoozed list is shown.
    bool offersCancel = false;

    static SnoozeMenuContent make(
        TimePoint now, const ZonedCalendar& calendar, const QLocale& locale, bool showsSnoozed);

    // The hour and minute for a time on the day of `now`, else the abbreviated weekday before
    // them, on the calendar's zone.
    static QString format(TimePoint date, TimePoint now, const ZonedCalendar& calendar, const QLocale& locale);
    static QString presetName(SnoozePreset preset);
    // The locale's short time format without seconds, which some locales' short form carries.
    static QString hourMinuteFormat(const QLocale& locale);
    // Where the custom sheet opens: tomorrow's preset, or an hour from now without one.
    static TimePoint customInitial(TimePoint now, const ZonedCalendar& calendar);
};

}  // namespace corvane
