// What the automation views show, without widgets: the snooze menu's entries in named time zones,
// the reader's automation banners and the folders the screener may block into.
#include "App/Automation/AutomationBannerContent.h"
#include "App/Automation/ScreenerFolders.h"
#include "App/Automation/SnoozeMenuContent.h"
#include "App/Translations.h"
#include "QtEventLoop.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using TimePoint = std::chrono::system_clock::time_point;

// Checks the plain values behind the automation views, with no store, model or event loop. The
// time tests turn a wall-clock text into an instant with wallTime, pass it with a calendar and a
// locale to SnoozeMenuContent, and compare the texts or instants that come back. The banner and
// folder tests build small records in memory and compare what is shown or offered. The suite's
// setup installs English translations first, because the menu tests compare written-out English
// labels.
class AutomationViewsLogicTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Comes first because the next statement dereferences the application's instance.
        testing::ensureApplication();
        // The static makes the installation happen once per process. The comma expression drops
        // the result of install and yields true, which gives the static something to hold.
        static const bool installed
            = (Translations::install(*QCoreApplication::instance(), QLocale(QLocale::English)), true);
        (void)installed;
    }
};

// "2026-12-16 10:07" on the wall clock of the zone.
TimePoint wallTime(const char* zone, const char* text)
{
    // The text carries no zone, so the parsed value is in the machine's own until the next line
    // replaces it.
    QDateTime time = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
    // Changes the zone but keeps the date and time fields, so 10:07 stays 10:07 and the instant
    // moves. Converting to the zone instead would make the result depend on where the test runs.
    time.setTimeZone(QTimeZone(zone));
    return TimePoint(std::chrono::milliseconds(time.toMSecsSinceEpoch()));
}

// One moment in one zone and the menu expected then.
struct MenuCase {
    const char* name;
    // Used twice, to read now and to build the calendar, so both speak of the same wall clock.
    const char* zone;
    // Decides the language of the weekday and the form of the time. The labels stay English in the
    // Swedish case too.
    const char* locale;
    const char* now;
    // Passed on to the menu, where it decides whether cancelling a snooze is offered.
    bool showsSnoozed;
    // In menu order, each with the label, two spaces and the wake time.
    std::vector<std::string> texts;
    bool offersCancel;
};

TEST_F(AutomationViewsLogicTest, SnoozeMenuOffersThePresetsOfTheMomentWithTheirWakeTimes)
{
    // Later today is three hours on, rounded up to a quarter: 10:07 gives 13:07 and so 13:15,
    // 16:59 gives 20:00, while 09:00 gives 12:00 unchanged. A weekday is added to it when the
    // result falls on another date. The weekend entry is missing on Saturdays and Sundays, and on
    // a Sunday tomorrow and next week are the same Monday at 08:00, yet both are listed.
    const MenuCase cases[] = {
        {"a weekday morning", "Europe/Stockholm", "en_US", "2026-12-16 10:07", false,
            {"Later today  1:15 PM", "This evening  6:00 PM", "Tomorrow  Thu 8:00 AM", "This weekend  Sat 9:00 AM",
                "Next week  Mon 8:00 AM"},
            false},
        // From 17:00 on there is no evening; later today falls on the next day and shows its weekday.
        {"a weekday night in Swedish", "Europe/Stockholm", "sv_SE", "2026-12-16 22:30", true,
            {"Later today  tors 01:30", "Tomorrow  tors 08:00", "This weekend  lör 09:00", "Next week  mån 08:00"},
            true},
        {"no weekend on a Saturday", "America/New_York", "en_US", "2026-12-19 09:00", false,
            {"Later today  12:00 PM", "This evening  6:00 PM", "Tomorrow  Sun 8:00 AM", "Next week  Mon 8:00 AM"},
            false},
        {"no weekend on a Sunday", "Asia/Tokyo", "en_US", "2026-12-20 16:59", false,
            {"Later today  8:00 PM", "This evening  6:00 PM", "Tomorrow  Mon 8:00 AM", "Next week  Mon 8:00 AM"},
            false},
        // The clocks go forward at 02:00 on Sunday 29 March: three hours on is 03:30 by the new time.
        {"into the spring change", "Europe/Stockholm", "en_US", "2026-03-28 23:30", false,
            {"Later today  Sun 3:30 AM", "Tomorrow  Sun 8:00 AM", "Next week  Mon 8:00 AM"}, false},
        // The clocks go back at 02:00 on Sunday 1 November: three hours on is 01:00 by the new time.
        {"into the autumn change", "America/New_York", "en_US", "2026-10-31 23:00", false,
            {"Later today  Sun 1:00 AM", "Tomorrow  Sun 8:00 AM", "Next week  Mon 8:00 AM"}, false},
    };
    for (const MenuCase& test : cases) {
        // Adds the case's name to a failure, since the loop reports the same line for all of them.
        SCOPED_TRACE(test.name);
        const ZonedCalendar calendar(test.zone, test.locale);
        const SnoozeMenuContent content = SnoozeMenuContent::make(
            wallTime(test.zone, test.now), calendar, QLocale(QString::fromLatin1(test.locale)), test.showsSnoozed);
        // Collected into one list so that a single comparison covers the texts, their order and
        // their number.
        std::vector<std::string> texts;
        for (const SnoozeMenuContent::Entry& entry : content.presets) {
            texts.push_back(entry.text.toStdString());
        }
        EXPECT_EQ(texts, test.texts);
        EXPECT_EQ(content.offersCancel, test.offersCancel);
    }
}

TEST_F(AutomationViewsLogicTest, EntryTimesNeverShowSeconds)
{
    // The C locale's short time form carries seconds.
    const ZonedCalendar calendar("UTC", "C");
    const TimePoint now = wallTime("UTC", "2026-12-16 10:07");
    // Eight minutes on is the same date, so the time stands alone. A full day on needs the
    // weekday, although the clock shows the same 10:07.
    EXPECT_EQ(SnoozeMenuContent::format(now + std::chrono::minutes(8), now, calendar, QLocale::c()), "10:15");
    EXPECT_EQ(SnoozeMenuContent::format(now + std::chrono::hours(24), now, calendar, QLocale::c()), "Thu 10:07");
}

TEST_F(AutomationViewsLogicTest, SnoozeEntriesCarryTheInstantTheyName)
{
    const ZonedCalendar calendar("Europe/Stockholm", "sv_SE");
    // The Saturday night before the clocks go forward, when wall-clock and elapsed time part.
    const TimePoint now = wallTime("Europe/Stockholm", "2026-03-28 23:30");
    const SnoozeMenuContent content = SnoozeMenuContent::make(now, calendar, QLocale("sv_SE"), false);
    // The evening has passed and it is already the weekend, so three of the five presets are left.
    // The checks below index into them, hence the ASSERT.
    ASSERT_EQ(content.presets.size(), 3U);
    // 03:30 summer time is 01:30 UTC: only 2 hours of wall clock, 3 hours of elapsed time later.
    EXPECT_EQ(content.presets[0].date - now, std::chrono::hours(3));
    // Still eight by the wall clock of the new day, so the hour lost in the night does not shift
    // it.
    EXPECT_EQ(content.presets[1].date, wallTime("Europe/Stockholm", "2026-03-29 08:00"));
    // The custom sheet opens at tomorrow's time; past the calendar's reach, an hour on.
    EXPECT_EQ(SnoozeMenuContent::customInitial(now, calendar), wallTime("Europe/Stockholm", "2026-03-29 08:00"));
}

TEST_F(AutomationViewsLogicTest, BannersFollowTheScreenerStateAndTheReminder)
{
    using State = FollowUp::State;
    // The cases share this reminder and differ in its state alone.
    const FollowUp::Reminder waiting{.id = 4,
        .sentAt = wallTime("UTC", "2026-12-01 09:00"),
        .dueAt = wallTime("UTC", "2026-12-04 09:00"),
        .state = State::waiting};
    // Works on a copy, which leaves the waiting reminder as it is for the other cases.
    const auto with = [&](State state) {
        FollowUp::Reminder reminder = waiting;
        reminder.state = state;
        return reminder;
    };
    struct Case {
        const char* name;
        // Empty for mail the screener has no decision on.
        std::optional<Screener::Decision> decision;
        std::optional<FollowUp::Reminder> reminder;
        bool screener;
        // Holds two expectations: empty means no reminder banner at all, false a banner for a
        // waiting reminder, true one for a reminder that is due.
        std::optional<bool> due;
        // Compared when a reminder banner exists, so the other cases leave it blank.
        const char* symbol;
    };
    // Only a pending decision shows the screener banner; a blocked sender's mail shows none.
    // Likewise a reminder shows while waiting or due, but not once it is replied to or dismissed.
    // The two banners do not exclude each other.
    const Case cases[] = {
        {"a held message of a waiting sender", Screener::Decision::pending, std::nullopt, true, std::nullopt, ""},
        {"a blocked sender's message", Screener::Decision::blocked, std::nullopt, false, std::nullopt, ""},
        {"ordinary mail", std::nullopt, std::nullopt, false, std::nullopt, ""},
        {"a waiting reminder", std::nullopt, waiting, false, false, "bell"},
        {"a due reminder", std::nullopt, with(State::due), false, true, "bell.badge.fill"},
        {"an answered reminder", std::nullopt, with(State::replied), false, std::nullopt, ""},
        {"a dismissed reminder", std::nullopt, with(State::dismissed), false, std::nullopt, ""},
        {"both stacked", Screener::Decision::pending, with(State::due), true, true, "bell.badge.fill"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto content = AutomationBannerContent::make(" Ny.Person@Example.ORG", test.decision, test.reminder);
        EXPECT_EQ(content.showsScreener(), test.screener);
        EXPECT_EQ(content.followUp.has_value(), test.due.has_value());
        // Asks whether due holds a value, not whether it is true: a waiting reminder has due =
        // false and still makes the content non-empty.
        EXPECT_EQ(content.empty(), !test.screener && !test.due);
        if (test.screener) {
            // The address exactly as stored, untrimmed and in its own case.
            EXPECT_TRUE(content.screenerDetail.contains(QStringLiteral(" Ny.Person@Example.ORG")));
        }
        if (content.followUp) {
            EXPECT_EQ(content.followUp->due, *test.due);
            EXPECT_EQ(content.followUp->symbol.toStdString(), test.symbol);
            EXPECT_FALSE(content.followUp->text.isEmpty());
        }
    }
}

TEST_F(AutomationViewsLogicTest, RemindAgainOffersOneTwoThreeAndSevenDays)
{
    // Copied into a vector so that the values and their order can be compared with a plain list.
    EXPECT_EQ(std::vector<int>(AutomationBannerContent::againDays.begin(), AutomationBannerContent::againDays.end()),
        (std::vector<int>{1, 2, 3, 7}));
}

// A mailbox of the account whose id is the tens of `id`.
Mailbox box(std::int64_t id, MailboxRole role, const char* name, bool isLabel = false)
{
    Mailbox mailbox;
    mailbox.id = id;
    // Integer division: 13 belongs to account 1 and 21 to account 2.
    mailbox.accountId = id / 10;
    mailbox.role = role;
    mailbox.name = name;
    // The remote id repeats the name, which is how the rows below get provider ids such as "ALL"
    // and "category:Röd".
    mailbox.remoteId = name;
    mailbox.isLabel = isLabel;
    return mailbox;
}

TEST_F(AutomationViewsLogicTest, ScreenerBlocksOnlyIntoArchiveAndCustomFolders)
{
    // One mailbox of each role used here, with the custom folder placed before the archive on
    // purpose.
    AccountTree first{.account = Account{.id = 1, .email = "a@example.org"},
        .mailboxes = {box(10, MailboxRole::inbox, "INBOX"), box(11, MailboxRole::custom, "Kvitton"),
            box(12, MailboxRole::sent, "Sent"), box(13, MailboxRole::archive, "Archive"),
            box(14, MailboxRole::spam, "Junk"), box(15, MailboxRole::trash, "Trash"),
            box(16, MailboxRole::drafts, "Drafts")}};
    AccountTree second{.account = Account{.id = 2, .email = "b@example.org", .displayName = "Bea"},
        .mailboxes = {box(20, MailboxRole::inbox, "INBOX"), box(21, MailboxRole::sent, "Sent")}};
    const std::vector<AccountTree> trees{first, second};

    // The result keeps the order of the account's mailboxes, so 11 comes before 13.
    const std::vector<Mailbox> offered = ScreenerFolders::folders(trees, 1);
    ASSERT_EQ(offered.size(), 2U);
    EXPECT_EQ(offered[0].id, 11);
    EXPECT_EQ(offered[1].id, 13);
    // The archive is chosen first even when a custom folder comes before it.
    EXPECT_EQ(ScreenerFolders::initialChoice(offered), 13);

    // An account with just an inbox and a sent folder has nothing to offer, and nothing is then
    // chosen.
    EXPECT_TRUE(ScreenerFolders::folders(trees, 2).empty());
    EXPECT_EQ(ScreenerFolders::initialChoice(ScreenerFolders::folders(trees, 2)), std::nullopt);
    // A lone custom folder is not chosen in advance; that is kept for an archive.
    EXPECT_EQ(ScreenerFolders::initialChoice({box(30, MailboxRole::custom, "Other")}), std::nullopt);
    // An unknown account gives an empty list, not an error.
    EXPECT_TRUE(ScreenerFolders::folders(trees, 99).empty());

    // The core's rule: a Gmail user label files the mail; All Mail and a Microsoft category never.
    const AccountTree gmail{.account = Account{.id = 3, .kind = AccountKind::gmail, .email = "c@gmail.com"},
        .mailboxes = {box(30, MailboxRole::inbox, "INBOX"), box(31, MailboxRole::custom, "Label_1", true),
            box(32, MailboxRole::archive, "ALL")}};
    const AccountTree graph{.account = Account{.id = 4, .kind = AccountKind::graph, .email = "d@outlook.com"},
        .mailboxes = {box(40, MailboxRole::custom, "category:Röd", true), box(41, MailboxRole::archive, "Archive")}};
    const std::vector<AccountTree> providers{gmail, graph};
    // Label_1 and the category below are both custom mailboxes marked as labels, yet the first is
    // offered and the second is not. The flag alone therefore cannot decide it.
    ASSERT_EQ(ScreenerFolders::folders(providers, 3).size(), 1U);
    EXPECT_EQ(ScreenerFolders::folders(providers, 3)[0].id, 31);
    // The archive-role row "ALL" was left out, so no archive remains to choose first.
    EXPECT_EQ(ScreenerFolders::initialChoice(ScreenerFolders::folders(providers, 3)), std::nullopt);
    ASSERT_EQ(ScreenerFolders::folders(providers, 4).size(), 1U);
    EXPECT_EQ(ScreenerFolders::folders(providers, 4)[0].id, 41);

    // The display name is used where there is one, and the address stands in where there is not.
    EXPECT_EQ(ScreenerFolders::accountTitle(first.account), QStringLiteral("a@example.org"));
    EXPECT_EQ(ScreenerFolders::accountTitle(second.account), QStringLiteral("Bea"));
}

}  // namespace
}  // namespace corvane
