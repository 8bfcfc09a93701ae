/*
 * Turns a MessageSummary into the texts and badges of one row, using only its arguments and the
 * translations. Date formats are built by cutting the locale's own format into tokens, keeping the
 * wanted ones and joining them again, so field order and separators follow the locale. Stored time
 * points pass through localTime() before they are formatted, and `now` supplies both the current
 * day and the zone. accessibleText() joins the results of the other helpers into one string.
 */
#include "App/MessageList/MessageRow.h"

#include <algorithm>
#include <optional>

namespace corvane::MessageRow {

namespace {

// One piece of a QLocale date format: a field ("MMMM", "d") or literal text kept as written.
struct FormatToken {
    QString text;
    bool field = false;
};

// Splits a format without losing a character, so joining all tokens gives it back. "d 'de' MMMM"
// becomes "d", " ", "'de'", " ", "MMMM", where only the first and last are fields. Each branch
// takes at least one character, so the loop ends.
std::vector<FormatToken> tokenize(const QString& format)
{
    static const QString fieldLetters = QStringLiteral("dMyhHmsaAPzt");
    std::vector<FormatToken> tokens;
    for (qsizetype at = 0; at < format.size();) {
        const QChar letter = format[at];
        qsizetype end = at + 1;
        if (fieldLetters.contains(letter)) {
            // A run of one letter is one field, as its length sets the meaning: "d" is the day
            // number, "dddd" the weekday name.
            while (end < format.size() && format[end] == letter) {
                ++end;
            }
            tokens.push_back({format.mid(at, end - at), true});
        } else if (letter == u'\'') {
            // The quotes stay in the token, so letters inside are still literal when the format is
            // used again. An unclosed quote takes the rest of the string.
            const qsizetype close = format.indexOf(u'\'', at + 1);
            end = close < 0 ? format.size() : close + 1;
            tokens.push_back({format.mid(at, end - at), false});
        } else {
            while (end < format.size() && !fieldLetters.contains(format[end]) && format[end] != u'\'') {
                ++end;
            }
            tokens.push_back({format.mid(at, end - at), false});
        }
        at = end;
    }
    return tokens;
}

// The part of the locale's long date format that holds the day and the month (and the year when
// asked), month names abbreviated. Qt offers no skeletons, and the long format is the one that
// writes the month as a name in every locale, in the locale's own order.
QString dayMonthFormat(const QLocale& locale, bool withYear)
{
    const std::vector<FormatToken> tokens = tokenize(locale.dateFormat(QLocale::LongFormat));
    std::optional<std::size_t> first;
    std::optional<std::size_t> last;
    bool hasDay = false;
    bool hasMonth = false;
    const auto wanted = [&](const FormatToken& token) {
        if (!token.field) {
            return false;
        }
        const QChar letter = token.text.front();
        // Three or more d's name the weekday, which is not wanted.
        return (letter == u'd' && token.text.size() <= 2) || letter == u'M' || (withYear && letter == u'y');
    };
    for (std::size_t index = 0; index < tokens.size(); ++index) {
        if (wanted(tokens[index])) {
            first = first.value_or(index);
            last = index;
            hasDay = hasDay || tokens[index].text.front() == u'd';
            hasMonth = hasMonth || tokens[index].text.front() == u'M';
        }
    }
    // Past this check both `first` and `last` hold a value, so they can be dereferenced below. A
    // locale format lacking a day or a month gets a fixed order instead.
    if (!hasDay || !hasMonth) {
        return withYear ? QStringLiteral("d MMM yyyy") : QStringLiteral("d MMM");
    }
    QString format;
    // For "dddd, MMMM d, yyyy" without the year, the range runs from "MMMM" to "d" and gives "MMM
    // d"; with the year it reaches "yyyy" and gives "MMM d, yyyy". Unwanted fields inside the
    // range are skipped, while literals there stay.
    for (std::size_t index = *first; index <= *last; ++index) {
        const FormatToken& token = tokens[index];
        if (token.field && !wanted(token)) {
            continue;
        }
        // Only month names are shortened; a numeric "M" or "MM" is kept as it is.
        format
            += token.field && token.text.front() == u'M' && token.text.size() >= 3 ? QStringLiteral("MMM") : token.text;
    }
    // A suffix that is a word (as the day's sign after the number in CJK locales) belongs to the
    // last field; punctuation before the next field does not.
    if (*last + 1 < tokens.size() && !tokens[*last + 1].field) {
        // In "yyyy年M月d日dddd" the range without the year ends at "d", and this adds "日" to give
        // "M月d日". In "MMMM d, yyyy" the suffix ", " has no letter and is dropped.
        const QString& suffix = tokens[*last + 1].text;
        if (std::any_of(suffix.begin(), suffix.end(), [](QChar c) { return c.isLetter(); }) && !suffix.contains(u' ')) {
            format += suffix;
        }
    }
    return format;
}

// The locale's short time format without seconds (and the separator before them), which some
// locales' short format carries (the C locale's is "HH:mm:ss").
QString hourMinuteFormat(const QLocale& locale)
{
    const std::vector<FormatToken> tokens = tokenize(locale.timeFormat(QLocale::ShortFormat));
    QString format;
    for (std::size_t index = 0; index < tokens.size(); ++index) {
        const bool seconds = tokens[index].field && tokens[index].text.front() == u's';
        // Only the literal directly before the seconds goes with them: "h:mm:ss AP" loses ":" and
        // "ss" but keeps the space before the day period, giving "h:mm AP".
        const bool beforeSeconds = !tokens[index].field && index + 1 < tokens.size() && tokens[index + 1].field
            && tokens[index + 1].text.front() == u's';
        if (!seconds && !beforeSeconds) {
            format += tokens[index].text;
        }
    }
    return format;
}

QString shortTime(const QDateTime& time, const QLocale& locale)
{
    // Only the clock time is passed on, so it is shown in whatever zone `time` already carries.
    return locale.toString(time.time(), hourMinuteFormat(locale));
}

}  // namespace

std::vector<Badge> badges(const MessageSummary& message)
{
    std::vector<Badge> shown;
    if (message.hasAttachments) {
        shown.push_back(Badge::attachment);
    }
    if (message.isFlagged) {
        shown.push_back(Badge::flagged);
    }
    if (message.followUpSentAt) {
        shown.push_back(Badge::noReply);
    }
    if (message.returnedFromSnooze) {
        shown.push_back(Badge::returnedFromSnooze);
    }
    return shown;
}

QDateTime localTime(std::chrono::system_clock::time_point time, const QTimeZone& zone)
{
    // Anything finer than a millisecond is cut off, since QDateTime holds no more.
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(milliseconds.count(), zone);
}

QString dateStyle(const QDateTime& date, const QDateTime& now, const QLocale& locale)
{
    // Both sides must be calendar dates in one zone. A message of 23:30 UTC on 1 May, seen at
    // 09:00 on 2 May in UTC+2, is dated 01:30 on 2 May and so shows its time.
    if (date.toTimeZone(now.timeZone()).date() == now.date()) {
        return hourMinuteFormat(locale);
    }
    return dayMonthFormat(locale, false);
}

QString dateText(const QDateTime& date, const QDateTime& now, const QLocale& locale)
{
    // Converts to the same zone that dateStyle() compares in, so the text and the chosen format
    // agree on the day.
    return locale.toString(date.toTimeZone(now.timeZone()), dateStyle(date, now, locale));
}

QString snoozeText(const QDateTime& until, const QLocale& locale)
{
    // Unlike dateText(), this does not convert `until`; the caller passes it in the zone to show.
    return locale.toString(until, QStringLiteral("ddd ") + dayMonthFormat(locale, false)) + u' '
        + shortTime(until, locale);
}

QString abbreviatedDate(const QDateTime& date, const QLocale& locale)
{
    return locale.toString(date, dayMonthFormat(locale, true));
}

QString subjectText(const MessageSummary& message)
{
    return message.subject.empty() ? qtTrId("reader.noSubject") : QString::fromStdString(message.subject);
}

bool showsAccountLine(const MessageSummary& message, bool showAccount)
{
    return showAccount && !message.accountName.empty();
}

QString badgeLabel(Badge badge, const MessageSummary& message, const QDateTime& now, const QLocale& locale)
{
    switch (badge) {
    case Badge::attachment:
        return qtTrId("row.attachment");
    case Badge::flagged:
        return qtTrId("row.flagged");
    case Badge::noReply: {
        // badges() yields noReply only when followUpSentAt is set, so the message's own date
        // serves only callers that ask for this label directly.
        const QDateTime sent = localTime(message.followUpSentAt.value_or(message.date), now.timeZone());
        return qtTrId("row.noReply.help ").arg(abbreviatedDate(sent, locale));
    }
    case Badge::returnedFromSnooze:
        return qtTrId("row.returnedFromSnooze");
    }
    return {};
}

QString dateLabel(const MessageSummary& message, const QDateTime& now, const QLocale& locale)
{
    if (message.snoozedUntil) {
        const QDateTime until = localTime(*message.snoozedUntil, now.timeZone());
        return qtTrId("row.snoozedUntil ").arg(abbreviatedDate(until, locale) + u' ' + shortTime(until, locale));
    }
    return dateText(localTime(message.date, now.timeZone()), now, locale);
}

QString accessibleText(const MessageSummary& message, bool showAccount, const QDateTime& now, const QLocale& locale)
{
    QStringList parts{QString::fromStdString(message.senderDisplay)};
    for (const Badge badge : badges(message)) {
        parts << badgeLabel(badge, message, now, locale);
    }
    parts << dateLabel(message, now, locale) << subjectText(message);
    // An empty snippet is left out so that no bare separator is read.
    if (!message.snippet.empty()) {
        parts << QString::fromStdString(message.snippet);
    }
    if (showsAccountLine(message, showAccount)) {
        parts << qtTrId("row.account ").arg(QString::fromStdString(message.accountName));
    }
    return parts.join(QStringLiteral(", "));
}

QString accessibleValue(const MessageSummary& message)
{
    return message.isSeen ? QString() : qtTrId("row.unread");
}

}  // namespace corvane::MessageRow
