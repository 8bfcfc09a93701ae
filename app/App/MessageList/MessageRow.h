#pragma once

#include "CoreModel/MessageSummary.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <chrono>
#include <vector>

// What one row of the message list shows, worked out without drawing, so the delegate only lays
// out and paints these texts and the tests read them directly.
namespace corvane::MessageRow {

// The status badges between the sender and the date, in the order they are drawn.
enum class Badge { attachment, flagged, noReply, returnedFromSnooze };

std::vector<Badge> badges(const MessageSummary& message);

// A stored point in time in the zone the list shows times in.
QDateTime localTime(std::chrono::system_clock::time_point time, const QTimeZone& zone);

// The format of the date column for `date` seen at `now` (both in the zone to show): on today's
// calendar date the hour and minute as the locale writes them (with its day-period marker); on
// any other day, past or future, the day of month and abbreviated month only, in the locale's
// order.
QString dateStyle(const QDateTime& date, const QDateTime& now, const QLocale& locale);
QString dateText(const QDateTime& date, const QDateTime& now, const QLocale& locale);
// Weekday, day, month, hour and minute, all abbreviated: the snooze time in place of the date.
QString snoozeText(const QDateTime& until, const QLocale& locale);
// Day, abbreviated month and year, as the locale orders them, without weekday.
QString abbreviatedDate(const QDateTime& date, const QLocale& locale);

// The subject, or the localised stand-in for an empty one.
QString subjectText(const MessageSummary& message);
// Whether the account line shows under the snippet.
bool showsAccountLine(const MessageSummary& message, bool showAccount);

// The accessibility label of a badge (the no-reply badge's names its send date). Times are shown
// in the zone of `now`.
QString badgeLabel(Badge badge, const MessageSummary& message, const QDateTime& now, const QLocale& locale);
// The date column's accessibility label: the date as shown, or "row.snoozedUntil " with its time.
QString dateLabel(const MessageSummary& message, const QDateTime& now, const QLocale& locale);

// The whole row read as one element: sender, badges, date, subject, snippet and account line.
QString accessibleText(const MessageSummary& message, bool showAccount, const QDateTime& now, const QLocale& locale);
// The row's value: "row.unread" while unread, empty once read.
QString accessibleValue(const MessageSummary& message);

}  // namespace corvane::MessageRow
