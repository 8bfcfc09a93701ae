// Snooze presets on the user's calendar (across both daylight-saving changes of 2024 in Stockholm),
// snoozing, ending a snooze and waking.
#include "Automation/SnoozeError.h"
#include "Automation/SnoozePreset.h"
#include "Automation/SnoozeStore.h"
#include "AutomationStoreTest.h"
#include "Coding/StoredForms.h"
#include "CoreModel/MailboxSelection.h"
#include "Platform/ZonedCalendar.h"
#include "Storage/MessageListStore.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using TimePoint = std::chrono::system_clock::time_point;

// The parse result is dereferenced unchecked, so each literal passed here must be in a form that
// parseDate accepts.
TimePoint utc(const char* text)
{
    return *StoredForms::parseDate(text);
}

// Turns the wake time back into text so that it can be compared with the table. formatDate writes
// three digits of milliseconds even when they are zero, which is why expected times end in ".000"
// while the input may leave them out. An empty result means that the preset is not offered at that
// moment, and it is passed on as it is.
std::optional<std::string> presetDate(SnoozePreset preset, const char* nowUtc, const char* zone)
{
    const auto date = SnoozePresets::date(preset, utc(nowUtc), ZonedCalendar(zone, "sv_SE"));
    return date ? std::optional(StoredForms::formatDate(*date)) : std::nullopt;
}

struct PresetCase {
    const char* label;
    SnoozePreset preset;
    // The moment, and the wake time expected, in UTC.
    const char* now;
    // No value here means that the preset must yield no date at all, as for this evening once
    // 17:00 local time is reached.
    std::optional<std::string> expected;
};

// Stockholm is UTC+2 in summer and UTC+1 in winter: 2024-03-31 02:00 becomes 03:00, 2024-10-27
// 03:00 becomes 02:00.
const PresetCase presetCases[] = {
    {"later today rounds up to the quarter hour", SnoozePreset::laterToday, "2024-06-10 08:07:30.250",
        "2024-06-10 11:15:00.000"},
    {"later today on a quarter hour stays", SnoozePreset::laterToday, "2024-06-10 08:00:00", "2024-06-10 11:00:00.000"},
    {"later today past midnight", SnoozePreset::laterToday, "2024-06-10 19:50:00", "2024-06-10 23:00:00.000"},
    {"this evening at 16:59", SnoozePreset::thisEvening, "2024-06-10 14:59:00", "2024-06-10 16:00:00.000"},
    {"this evening not from 17:00", SnoozePreset::thisEvening, "2024-06-10 15:00:00", std::nullopt},
    {"tomorrow at 23:59", SnoozePreset::tomorrow, "2024-06-10 21:59:00", "2024-06-11 06:00:00.000"},
    {"weekend on a Friday is Saturday", SnoozePreset::weekend, "2024-06-14 08:00:00", "2024-06-15 07:00:00.000"},
    {"no weekend on a Saturday", SnoozePreset::weekend, "2024-06-15 08:00:00", std::nullopt},
    {"no weekend on a Sunday", SnoozePreset::weekend, "2024-06-16 08:00:00", std::nullopt},
    {"next week on a Monday is a week on", SnoozePreset::nextWeek, "2024-06-10 08:00:00", "2024-06-17 06:00:00.000"},
    {"next week on a Sunday is the next day", SnoozePreset::nextWeek, "2024-06-16 08:00:00", "2024-06-17 06:00:00.000"},
    // Into summer time.
    {"tomorrow across the spring change", SnoozePreset::tomorrow, "2024-03-30 20:00:00", "2024-03-31 06:00:00.000"},
    {"later today across the spring change", SnoozePreset::laterToday, "2024-03-30 23:30:00",
        "2024-03-31 02:30:00.000"},
    {"this evening on the spring change", SnoozePreset::thisEvening, "2024-03-31 08:00:00", "2024-03-31 16:00:00.000"},
    {"weekend into the spring change", SnoozePreset::weekend, "2024-03-29 11:00:00", "2024-03-30 08:00:00.000"},
    {"next week from the spring change", SnoozePreset::nextWeek, "2024-03-31 10:00:00", "2024-04-01 06:00:00.000"},
    // Back to winter time.
    {"tomorrow across the autumn change", SnoozePreset::tomorrow, "2024-10-26 20:00:00", "2024-10-27 07:00:00.000"},
    {"this evening on the autumn change", SnoozePreset::thisEvening, "2024-10-27 09:00:00", "2024-10-27 17:00:00.000"},
    {"next week from the autumn change", SnoozePreset::nextWeek, "2024-10-27 11:00:00", "2024-10-28 07:00:00.000"},
    {"later today in the repeated hour", SnoozePreset::laterToday, "2024-10-27 00:10:00", "2024-10-27 03:15:00.000"},
};

// Evening means 18:00 local time, tomorrow and next week 08:00, the weekend Saturday 09:00, so the
// UTC result moves by an hour with the season: tomorrow gives 06:00 in summer and 07:00 in winter.
// Later today adds three elapsed hours and then rounds: 08:07:30.250 UTC is 10:07:30.250 in
// Stockholm, plus three hours 13:07:30.250, rounded up to 13:15, which is 11:15 UTC. In New York
// 21:59 UTC is 17:59, and 08:00 the next morning at UTC-4 is 12:00 UTC.
TEST(SnoozePresetTest, WakeTimesOnTheUsersCalendar)
{
    for (const PresetCase& c : presetCases) {
        // All rows share one expectation, so the label is what tells which row failed.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(presetDate(c.preset, c.now, "Europe/Stockholm"), c.expected);
    }
    // The same moment is another day in another zone.
    EXPECT_EQ(presetDate(SnoozePreset::tomorrow, "2024-06-10 21:59:00", "America/New_York"),
        std::optional<std::string>("2024-06-11 12:00:00.000"));
}

TEST(SnoozePresetTest, NamesInMenuOrder)
{
    std::vector<std::string> names;
    for (const SnoozePreset preset : SnoozePresets::allCases) {
        names.emplace_back(SnoozePresets::rawValue(preset));
        // Each name must lead back to its preset, so a name added on one side only is caught here.
        EXPECT_EQ(SnoozePresets::fromRawValue(names.back()), preset);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"laterToday", "thisEvening", "tomorrow", "weekend", "nextWeek"}));
    EXPECT_EQ(SnoozePresets::fromRawValue("someday"), std::nullopt);
}

// These are the calendar steps for which a fixed 24-hour day or a single UTC offset would give
// wrong answers.
TEST(ZonedCalendarTest, SkippedAndRepeatedWallTimes)
{
    const ZonedCalendar stockholm("Europe/Stockholm", "sv_SE");
    // 02:00 does not exist on the spring day: the next existing time, 03:00 summer time.
    EXPECT_EQ(stockholm.atHour(utc("2024-03-31 10:00:00"), 2), utc("2024-03-31 01:00:00"));
    // It occurs twice on the autumn day: the first time, still summer time.
    EXPECT_EQ(stockholm.atHour(utc("2024-10-27 10:00:00"), 2), utc("2024-10-27 00:00:00"));
    // 22:30 UTC is 23:30 winter time, still the 27th. That day began in summer time, so its
    // midnight is 22:00 UTC the evening before: the offset must be the one valid at midnight, not
    // the one at the given moment.
    EXPECT_EQ(stockholm.startOfDay(utc("2024-10-27 22:30:00")), utc("2024-10-26 22:00:00"));
    // The spring day is 23 hours long, the autumn day 25.
    EXPECT_EQ(
        *stockholm.addingDays(utc("2024-03-30 23:00:00"), 1) - utc("2024-03-30 23:00:00"), std::chrono::hours(23));
    // Midnight on the 27th is 22:00 UTC at UTC+2, the next midnight is 23:00 UTC at UTC+1, hence
    // 25 hours. Adding a day keeps the wall time rather than the elapsed time.
    EXPECT_EQ(
        *stockholm.addingDays(utc("2024-10-26 22:00:00"), 1) - utc("2024-10-26 22:00:00"), std::chrono::hours(25));
}

// Gives each test one IMAP account with an inbox. The two ids are zero until SetUp has run.
class SnoozeStoreTest : public testing::AutomationStoreTest {
protected:
    void SetUp() override
    {
        account = addAccount(AccountKind::imap);
        inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
    }

    // Counts rows in any state, unlike snoozedCount, which leaves out messages that have woken.
    // Together they tell a removed snooze from one that has merely ended.
    std::int64_t historyRows(std::int64_t message)
    {
        return integer("SELECT COUNT(*) FROM snooze WHERE message_id = " + std::to_string(message));
    }

    // Goes through the message list query with the test clock's time, so it shows both which
    // messages are hidden by a snooze and the order in which the rest appear.
    std::vector<std::int64_t> inboxList()
    {
        return read([&](Connection& db) {
            std::vector<std::int64_t> ids;
            for (const MessageSummary& summary :
                MessageListStore::messageSummaries(db, MailboxSelection::mailbox(inbox), 100, clock->now())) {
                ids.push_back(summary.id);
            }
            return ids;
        });
    }

    SnoozeStore snoozes{store};
    std::int64_t account = 0, inbox = 0;
};

// The wake time must lie strictly after now: equal to now is refused just like one second earlier.
TEST_F(SnoozeStoreTest, ATimeNotInTheFutureIsRefusedAndNothingWritten)
{
    const std::int64_t message = addMessage(account, true, {inbox});
    EXPECT_THROW(snoozes.snooze({message}, clock->now(), clock->now()), SnoozeError);
    EXPECT_THROW(snoozes.snooze({message}, clock->now() - std::chrono::seconds(1), clock->now()), SnoozeError);
    EXPECT_EQ(snoozes.snoozedCount(), 0);
    // Looks at the table itself, since a row could have been written without being counted as a
    // running snooze.
    EXPECT_EQ(historyRows(message), 0);
    // An empty list with a good time is fine and writes nothing.
    snoozes.snooze({}, clock->now() + std::chrono::hours(1), clock->now());
    EXPECT_EQ(snoozes.nextSnoozeWake(), std::nullopt);
}

TEST_F(SnoozeStoreTest, SnoozingAgainReplacesTheSnoozeAndUnknownIdsAreSkipped)
{
    const std::int64_t message = addMessage(account, true, {inbox});
    const TimePoint first = clock->now() + std::chrono::hours(2);
    // The unknown id 9999 must not make the call fail or keep the valid message from being
    // snoozed.
    snoozes.snooze({message, 9999}, first, clock->now());
    EXPECT_EQ(inboxList(), std::vector<std::int64_t>{});
    clock->advance(std::chrono::minutes(5));
    // The new time is earlier than the old one, 65 minutes after the start against 120, so the
    // latest call has to win and not the latest time.
    const TimePoint second = clock->now() + std::chrono::hours(1);
    snoozes.snooze({message}, second, clock->now());

    EXPECT_EQ(historyRows(message), 1);
    // The query has no condition and relies on the single row checked just above. Both columns
    // must be new: created_at follows the second call too.
    EXPECT_EQ(text("SELECT until || '|' || created_at FROM snooze"),
        StoredForms::formatDate(second) + "|" + StoredForms::formatDate(clock->now()));
    EXPECT_EQ(snoozes.snoozedCount(), 1);
    EXPECT_EQ(snoozes.nextSnoozeWake(), second);

    snoozes.unsnooze({message, 9999});
    EXPECT_EQ(snoozes.snoozedCount(), 0);
    // Ending a snooze by hand deletes its row, whereas waking keeps the row and fills in woke_at.
    EXPECT_EQ(historyRows(message), 0);
    EXPECT_EQ(inboxList(), std::vector<std::int64_t>{message});
    // Ending a snooze queues nothing and leaves the message read.
    EXPECT_TRUE(queuedActionsOf(account).empty());
    EXPECT_TRUE(isSeen(message));
}

// With snoozes at 10 and 20 minutes, a pass at 9 minutes finds nothing, the one at 10 takes the
// first message, and a repeat at the same instant returns nothing because that wake is already
// recorded.
TEST_F(SnoozeStoreTest, WakingReturnsTheDueMessagesUnreadWithOneQueuedChangeEach)
{
    const std::int64_t due = addMessage(account, true, {inbox});
    const std::int64_t later = addMessage(account, true, {inbox});
    // Never snoozed, so it gives the list something to rank the woken message against.
    const std::int64_t stays = addMessage(account, true, {inbox});
    snoozes.snooze({due}, clock->now() + std::chrono::minutes(10), clock->now());
    snoozes.snooze({later}, clock->now() + std::chrono::minutes(20), clock->now());
    EXPECT_EQ(inboxList(), std::vector<std::int64_t>{stays});

    clock->advance(std::chrono::minutes(9));
    EXPECT_TRUE(snoozes.wakeDueSnoozes(clock->now()).empty());
    // Due exactly now counts.
    clock->advance(std::chrono::minutes(1));
    EXPECT_EQ(snoozes.wakeDueSnoozes(clock->now()), std::vector<std::int64_t>{due});
    EXPECT_TRUE(snoozes.wakeDueSnoozes(clock->now()).empty());

    EXPECT_FALSE(isSeen(due));
    EXPECT_EQ(queuedActionsOf(account), std::vector<MailAction>{MailAction::setSeen(false)});
    // Waking makes a read message unread, so the mailbox's stored counters must still agree with a
    // fresh count over its messages.
    EXPECT_EQ(counters(inbox), countedFromLinks(inbox));
    EXPECT_EQ(text("SELECT woke_at FROM snooze WHERE message_id = " + std::to_string(due)),
        StoredForms::formatDate(clock->now()));
    EXPECT_EQ(snoozes.snoozedCount(), 1);
    // The second snooze was set for 20 minutes and 10 have passed. The woken row no longer takes
    // part in finding the next wake.
    EXPECT_EQ(snoozes.nextSnoozeWake(), clock->now() + std::chrono::minutes(10));
    // Back in the inbox, pinned above the rest as returned.
    EXPECT_EQ(inboxList(), (std::vector<std::int64_t>{due, stays}));
}

}  // namespace
}  // namespace corvane
