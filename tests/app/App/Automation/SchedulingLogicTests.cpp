// The scheduling controls' logic without widgets: the send-later presets in named time zones, the
// follow-up menu's choice and texts, the picker's confirm rule and the scheduled list's rows.
#include "App/Automation/DaysText.h"
#include "App/Automation/FollowUpChoice.h"
#include "App/Automation/PickerRule.h"
#include "App/Automation/ScheduledRowContent.h"
#include "App/Automation/SendLaterPreset.h"
#include "App/Translations.h"
#include "QtEventLoop.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using TimePoint = std::chrono::system_clock::time_point;

// "2026-03-28 10:00" in UTC.
TimePoint utc(const char* text)
{
    // Zeroed first, because the format names no seconds and strptime leaves fields it does not
    // read as they were.
    std::tm fields{};
    strptime(text, "%Y-%m-%d %H:%M", &fields);
    // timegm takes the fields as UTC. mktime would use the machine's zone and shift every expected
    // time with it.
    return std::chrono::system_clock::from_time_t(timegm(&fields));
}

// The two parts of a preset the table checks, with its own equality and printing below.
struct Expected {
    std::string title;
    TimePoint date;
};

std::vector<Expected> presets(TimePoint now, const char* zone)
{
    std::vector<Expected> result;
    // The locale is fixed because the table compares no written times; just the zone varies.
    for (const SendLaterPreset& preset : SendLaterPreset::all(now, ZonedCalendar(zone, "en_US"))) {
        // The title is a translation id, not yet a text, so it can be compared without installing
        // translations.
        result.push_back({preset.title, preset.date});
    }
    return result;
}

// Lets whole vectors be compared, which checks the order and the number of presets along with
// their contents.
bool operator==(const Expected& a, const Expected& b)
{
    return a.title == b.title && a.date == b.date;
}

// GoogleTest finds this by its name and argument type and uses it in failure messages, with the
// instant written as seconds since the epoch.
void PrintTo(const Expected& value, std::ostream* out)
{
    *out << value.title << " @ " << std::chrono::system_clock::to_time_t(value.date);
}

TEST(SendLaterPresetTest, TomorrowAndNextMondayOnTheUsersCalendar)
{
    const std::string morning = "scheduled.tomorrowMorning";
    const std::string afternoon = "scheduled.tomorrowAfternoon";
    const std::string monday = "scheduled.monday";
    struct Case {
        const char* what;
        const char* zone;
        const char* now;
        std::vector<Expected> expected;
    };
    // The presets are tomorrow at 08:00 and 13:00 and next Monday at 08:00, all by the zone's wall
    // clock. Stockholm in winter is an hour ahead of UTC, so they read 07:00 and 12:00 here, and
    // 06:00 and 11:00 once summer time has begun. On a Sunday, Monday is tomorrow and its entry
    // would repeat the first, so it is left out. At 23:01 UTC on the 14th it is already the 15th
    // in Stockholm, which makes tomorrow the 16th.
    const Case cases[] = {
        {"Wednesday in Stockholm (winter, UTC+1)", "Europe/Stockholm", "2026-01-14 12:00",
            {{morning, utc("2026-01-15 07:00")}, {afternoon, utc("2026-01-15 12:00")},
                {monday, utc("2026-01-19 07:00")}}},
        {"Monday: a week ahead", "Europe/Stockholm", "2026-01-19 09:00",
            {{morning, utc("2026-01-20 07:00")}, {afternoon, utc("2026-01-20 12:00")},
                {monday, utc("2026-01-26 07:00")}}},
        {"Saturday: Sunday twice, then Monday", "Europe/Stockholm", "2026-01-17 15:00",
            {{morning, utc("2026-01-18 07:00")}, {afternoon, utc("2026-01-18 12:00")},
                {monday, utc("2026-01-19 07:00")}}},
        {"Sunday: only tomorrow's two", "Europe/Stockholm", "2026-01-18 15:00",
            {{morning, utc("2026-01-19 07:00")}, {afternoon, utc("2026-01-19 12:00")}}},
        {"23:59 local: still the next day", "Europe/Stockholm", "2026-01-14 22:59",
            {{morning, utc("2026-01-15 07:00")}, {afternoon, utc("2026-01-15 12:00")},
                {monday, utc("2026-01-19 07:00")}}},
        {"00:01 local: the day after the one just begun", "Europe/Stockholm", "2026-01-14 23:01",
            {{morning, utc("2026-01-16 07:00")}, {afternoon, utc("2026-01-16 12:00")},
                {monday, utc("2026-01-19 07:00")}}},
        {"Saturday before summer time: Sunday is UTC+2", "Europe/Stockholm", "2026-03-28 10:00",
            {{morning, utc("2026-03-29 06:00")}, {afternoon, utc("2026-03-29 11:00")},
                {monday, utc("2026-03-30 06:00")}}},
        {"Saturday before winter time: Sunday is UTC+1", "Europe/Stockholm", "2026-10-24 10:00",
            {{morning, utc("2026-10-25 07:00")}, {afternoon, utc("2026-10-25 12:00")},
                {monday, utc("2026-10-26 07:00")}}},
        {"New York on the spring-forward Saturday", "America/New_York", "2026-03-07 20:00",
            {{morning, utc("2026-03-08 12:00")}, {afternoon, utc("2026-03-08 17:00")},
                {monday, utc("2026-03-09 12:00")}}},
        {"Friday evening in Tokyo, already Saturday", "Asia/Tokyo", "2026-01-16 16:00",
            {{morning, utc("2026-01-17 23:00")}, {afternoon, utc("2026-01-18 04:00")},
                {monday, utc("2026-01-18 23:00")}}},
    };
    for (const Case& c : cases) {
        // The case's description is added to a failure, since the printed instants are hard to
        // place by themselves.
        EXPECT_EQ(presets(utc(c.now), c.zone), c.expected) << c.what;
    }
}

TEST(SendLaterPresetTest, LabelsAndWhereThePickerOpens)
{
    const ZonedCalendar stockholm("Europe/Stockholm", "sv_SE");
    // 13:00 in Stockholm, so tomorrow is Thursday the 15th.
    const TimePoint wednesday = utc("2026-01-14 12:00");
    const std::vector<SendLaterPreset> all = SendLaterPreset::all(wednesday, stockholm);
    // The labels below are read by index, so a shorter list has to stop the test.
    ASSERT_EQ(all.size(), 3u);
    // The label joins the translated title and the time with two spaces. The calendar is Swedish
    // in both checks, yet the second reads "Thu 1:00 PM": the weekday and the time follow the
    // locale passed in.
    EXPECT_EQ(all[0].label(stockholm, QLocale(QLocale::Swedish, QLocale::Sweden)),
        qtTrId("scheduled.tomorrowMorning") + "  tors 08:00");
    EXPECT_EQ(all[1].label(stockholm, QLocale(QLocale::English, QLocale::UnitedStates)),
        qtTrId("scheduled.tomorrowAfternoon") + "  Thu 1:00 PM");
    // The picker opens at the instant of the first preset, 08:00 tomorrow.
    EXPECT_EQ(SendLaterPreset::pickerStart(wednesday, stockholm), utc("2026-01-15 07:00"));
}

TEST(FollowUpChoiceTest, EntriesActAsOneChoiceAndTheLabelFollows)
{
    // Starts with no days chosen, which shows the plain bell and no entry for turning it off.
    FollowUpChoice choice;
    EXPECT_EQ(choice.labelText(QLocale::c()), qtTrId("followup.menu"));
    EXPECT_EQ(choice.labelSymbol(), "bell");
    EXPECT_FALSE(choice.offersOff());

    // toggled returns the new choice and leaves the object alone, so the caller has to store it.
    choice.days = choice.toggled(3, true);
    EXPECT_EQ(choice.days, 3);
    EXPECT_TRUE(choice.isTicked(3));
    EXPECT_EQ(choice.labelSymbol(), "bell.badge");
    EXPECT_TRUE(choice.offersOff());

    // Ticking 7 replaces 3; two entries cannot be ticked together, since days holds a single
    // value.
    choice.days = choice.toggled(7, true);
    EXPECT_FALSE(choice.isTicked(3));
    EXPECT_TRUE(choice.isTicked(7));
    // Unticking another entry leaves the choice; unticking the chosen one clears it.
    EXPECT_EQ(choice.toggled(3, false), 7);
    EXPECT_EQ(choice.toggled(7, false), std::nullopt);
}

TEST(FollowUpChoiceTest, DaysTextByCountAndKind)
{
    // Has to exist before the language is overridden.
    testing::ensureApplication();
    // Held in a named local so that it lasts until the end of the test; an unnamed one would be
    // gone before the loop.
    const Translations::LanguageOverride english(QStringLiteral("en"));
    struct Case {
        int days;
        // Switches between the bare entry of the menu and the sentence for a choice that has been
        // made.
        bool chosen;
        QString expected;
    };
    // One takes the singular and 14 the plural, in both wordings.
    const Case cases[] = {
        {1, false, "1 day"},
        {1, true, "Follow up in 1 day"},
        {14, false, "14 days"},
        {14, true, "Follow up in 14 days"},
        // The count is written for the locale given.
        {1000, false, QString::fromUtf8("1\u00a0000 days")},
    };
    // Swedish number format with English words: 1000 becomes "1 000" with a no-break space, while
    // "days" stays English.
    const QLocale swedish(QLocale::Swedish, QLocale::Sweden);
    for (const Case& c : cases) {
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((DaysText{c.days, c.chosen}.text(swedish)), c.expected) << c.days << " " << c.chosen;
    }
}

TEST(PickerRuleTest, OnlyATimeAfterNowCanBeConfirmed)
{
    const TimePoint now = utc("2026-01-14 12:00");
    // The rule is strict: one second ahead is enough, while the present moment itself is refused.
    EXPECT_TRUE(canConfirmPick(now + 1s, now));
    EXPECT_FALSE(canConfirmPick(now, now));
    EXPECT_FALSE(canConfirmPick(now - 1min, now));
}

TEST(ScheduledRowContentTest, RowsSayHowEachSendIsHeldAndOfferWhatItAllows)
{
    const ZonedCalendar stockholm("Europe/Stockholm", "sv_SE");
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    const Account account{.id = 4, .email = "me@example.org", .color = "teal"};
    // Covers the gaps a row has to fill: no subject, and recipients with a name, with an empty
    // name and with none.
    ScheduledSend::Item item{.source = ScheduledSend::Source::queued(9),
        .accountId = 4,
        .subject = "",
        .recipients = {{std::string("Bo Ek"), "bo@example.org"}, {std::string(), "cy@example.org"},
            {std::nullopt, "di@example.org"}},
        .sendAt = utc("2026-01-15 07:00"),
        .mode = ScheduledSend::Mode::local};

    ScheduledRowContent row = ScheduledRowContent::make(item, account, stockholm, english);
    EXPECT_EQ(row.subject, qtTrId("reader.noSubject"));
    // The stored instant is 07:00 UTC, shown as 08:00 by the calendar's zone and in the words of
    // the English locale.
    EXPECT_EQ(row.time, "Thu 15 Jan 08:00");
    // An empty name counts as a missing one, so both fall back to the address.
    EXPECT_EQ(row.recipients, "Bo Ek, cy@example.org, di@example.org");
    EXPECT_EQ(row.status, qtTrId("scheduled.mode.local"));
    EXPECT_EQ(row.statusSymbol, "desktopcomputer");
    EXPECT_EQ(row.statusColor.name, CVColor::statusWarning.name);
    EXPECT_EQ(row.accountColor, "teal");
    EXPECT_TRUE(row.offersSendNow && row.offersReschedule);

    // The mode is still local, so this shows that a failure takes the place of the mode in the
    // status, its symbol and its colour.
    item.failed = true;
    item.subject = "Offert";
    // Without an account the row takes a fixed colour, "indigo".
    row = ScheduledRowContent::make(item, std::nullopt, stockholm, english);
    EXPECT_EQ(row.subject, "Offert");
    EXPECT_EQ(row.status, qtTrId("scheduled.failed"));
    EXPECT_EQ(row.statusSymbol, "exclamationmark.triangle.fill");
    EXPECT_EQ(row.statusColor.name, CVColor::statusDanger.name);
    EXPECT_EQ(row.accountColor, "indigo");
    // A failed send keeps both offers, so it can be sent now or given a new time.
    EXPECT_TRUE(row.offersSendNow && row.offersReschedule);

    // Held by the provider rather than in the local queue, which is what takes the two offers
    // away.
    const ScheduledSend::Item held{.source = ScheduledSend::Source::providerHeld(2),
        .accountId = 4,
        .subject = "Held",
        .sendAt = utc("2026-01-15 07:00"),
        .mode = ScheduledSend::Mode::provider};
    row = ScheduledRowContent::make(held, account, stockholm, english);
    EXPECT_EQ(row.status, qtTrId("scheduled.mode.provider"));
    EXPECT_EQ(row.statusSymbol, "checkmark.icloud");
    EXPECT_EQ(row.statusColor.name, CVColor::textSecondary.name);
    // The negated "or" demands that neither is offered.
    EXPECT_FALSE(row.offersSendNow || row.offersReschedule);
}

}  // namespace
}  // namespace corvane
