// The settings panes' decisions without widgets: the pickers' shown values, the stored flag, the
// shortcut grid of each style, the version text and the undo delay's steps.
#include "App/Settings/ChoicePreference.h"
#include "App/Settings/ShortcutGrid.h"
#include "App/Settings/UndoDelay.h"
#include "App/Settings/VersionText.h"
#include "App/ShortcutInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace corvane {
namespace {

// shownIndex() turns a stored value into a position in the options, and value() turns that
// position back into the option's text. A value that matches no option gives position 0, so the
// first option doubles as the default.
TEST(ChoicePreferenceTest, ShowsTheStoredOptionAndTheFirstForAnythingElse)
{
    struct Case {
        const char* name;
        const ChoicePreference& preference;
        QVariant stored;
        QString shown;
    };
    // Matching is exact, including case: "Delay" falls back to "open" and "GMAIL" to "corvane". A
    // stored number is not taken as a position either: 2 shows "next", although position 2 of
    // afterMove() is "none".
    const std::vector<Case> cases{
        {"absent", MailPreferences::markRead(), QVariant(), "open"},
        {"delay", MailPreferences::markRead(), QString("delay"), "delay"},
        {"manual", MailPreferences::markRead(), QString("manual"), "manual"},
        {"unknown", MailPreferences::markRead(), QString("later"), "open"},
        {"other case", MailPreferences::markRead(), QString("Delay"), "open"},
        {"not a string", MailPreferences::afterMove(), QVariant(2), "next"},
        {"previous", MailPreferences::afterMove(), QString("previous"), "previous"},
        {"combined", MailPreferences::accountOnRows(), QString("combined"), "combined"},
        {"mailbox", MailPreferences::searchScope(), QString("mailbox"), "mailbox"},
        {"gmail", shortcutStylePreference(), QString("gmail"), "gmail"},
        {"GMAIL", shortcutStylePreference(), QString("GMAIL"), "corvane"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(test.preference.value(test.preference.shownIndex(test.stored)), test.shown);
    }
}

// The keys are what the settings are stored under, so renaming one would make a choice stored
// earlier read as absent. The order matters as well, because the first option is shown for an
// unknown value.
TEST(ChoicePreferenceTest, KeysAndOptionOrderAreTheStoredOnes)
{
    EXPECT_STREQ(MailPreferences::accountOnRows().key, "accountOnRows");
    EXPECT_STREQ(MailPreferences::markRead().key, "markReadMode");
    EXPECT_STREQ(MailPreferences::afterMove().key, "afterMoveSelection");
    EXPECT_STREQ(MailPreferences::searchScope().key, "searchScope");
    EXPECT_STREQ(shortcutStylePreference().key, "shortcutStyle");
    const ChoicePreference& afterMove = MailPreferences::afterMove();
    ASSERT_EQ(afterMove.options.size(), 3U);
    EXPECT_EQ(afterMove.value(2), "none");
}

TEST(ChoicePreferenceTest, StoredFlagIsTrueOnlyForTrue)
{
    EXPECT_FALSE(MailPreferences::flag(QVariant()));
    EXPECT_TRUE(MailPreferences::flag(true));
    EXPECT_FALSE(MailPreferences::flag(false));
    // As QSettings reads a Boolean back from its file.
    EXPECT_TRUE(MailPreferences::flag(QString("true")));
    EXPECT_FALSE(MailPreferences::flag(QString("false")));
    // QVariant::toBool() alone would give true here, since Qt takes a string other than "", "0"
    // and "false" as true. The flag has to be stricter than that.
    EXPECT_FALSE(MailPreferences::flag(QString("maybe")));
}

// Keeps the row order, so the comparisons below check the order of the commands and not just which
// ones are listed.
std::vector<ShortcutAction> actions(const ShortcutGrid& grid)
{
    std::vector<ShortcutAction> actions;
    for (const ShortcutGrid::Row& row : grid.rows) {
        actions.push_back(row.action);
    }
    return actions;
}

// The action must have a row in the grid, as the search result is used directly. The reference
// points into the grid, which has to outlive it.
const ShortcutGrid::Row& rowOf(const ShortcutGrid& grid, ShortcutAction action)
{
    return *std::find_if(grid.rows.begin(), grid.rows.end(), [&](const auto& row) { return row.action == action; });
}

TEST(ShortcutGridTest, DefaultStyleListsSixteenCommandsInTwoColumns)
{
    using enum ShortcutAction;
    const ShortcutGrid grid = ShortcutGrid::forStyle(false);
    EXPECT_EQ(grid.header, QStringList({qtTrId("shortcuts.column.action"), qtTrId("shortcuts.style.corvane")}));
    EXPECT_EQ(actions(grid), std::vector<ShortcutAction>({compose, reply, replyAll, forward, archive, deleteMessages,
                                 toggleRead, toggleFlag, moveTo, snooze, next, previous, search, palette, newFolder,
                                 goInbox}));
    // Cell 0 is the command's title and cell 1 its shortcut in the default style. A dash means
    // that there is no shortcut, so this style lists only commands that have one.
    for (const ShortcutGrid::Row& row : grid.rows) {
        EXPECT_EQ(row.cells.size(), 2);
        EXPECT_NE(row.cells[1], "–");
    }
}

TEST(ShortcutGridTest, SingleKeyStyleAddsTheSingleKeyCommandsAndAThirdColumn)
{
    using enum ShortcutAction;
    const ShortcutGrid grid = ShortcutGrid::forStyle(true);
    EXPECT_EQ(grid.header, QStringList({qtTrId("shortcuts.column.action"), qtTrId("shortcuts.style.corvane"),
                               qtTrId("shortcuts.column.gmail")}));
    // The sixteen commands keep their order and five more go in between or after them, which makes
    // 21: markRead and markUnread follow toggleRead, and the other three follow goInbox.
    EXPECT_EQ(actions(grid), std::vector<ShortcutAction>({compose, reply, replyAll, forward, archive, deleteMessages,
                                 toggleRead, markRead, markUnread, toggleFlag, moveTo, snooze, next, previous, search,
                                 palette, newFolder, goInbox, goSent, goDrafts, goArchive}));
    for (const ShortcutGrid::Row& row : grid.rows) {
        EXPECT_EQ(row.cells.size(), 3);
    }
    // These five have a shortcut only in the single-key column, which is why the default style
    // leaves them out.
    for (const ShortcutAction onlySingle : {markRead, markUnread, goSent, goDrafts, goArchive}) {
        EXPECT_EQ(rowOf(grid, onlySingle).cells[1], "–");
        EXPECT_NE(rowOf(grid, onlySingle).cells[2], "–");
    }
    // The reverse case: a command without a single key keeps its row and shows the dash in the
    // last column.
    EXPECT_EQ(rowOf(grid, toggleRead).cells[2], "–");
    EXPECT_EQ(rowOf(grid, newFolder).cells[2], "–");
    EXPECT_EQ(rowOf(grid, compose).cells[0], ShortcutInfo::of(compose).localizedTitle());
}

// The blank at the end of the key is part of it and marks a text that takes arguments. An empty
// version or build number is replaced by a dash, each on its own.
TEST(VersionTextTest, FillsMissingPartsWithADash)
{
    // The catalogue is not installed here, so the text is the key with its arguments.
    EXPECT_EQ(versionText("1.2.0", "42"), qtTrId("settings.general.version ").arg("1.2.0", "42"));
    EXPECT_EQ(versionText("1.2.0", ""), qtTrId("settings.general.version ").arg("1.2.0", "–"));
    EXPECT_EQ(versionText("", ""), qtTrId("settings.general.version ").arg("–", "–"));
}

TEST(UndoDelayTest, StepsByFiveWithinFiveToThirty)
{
    struct Case {
        int seconds;
        int direction;
        int expected;
    };
    // A step adds or takes away 5 and is then held to 5 to 30. It does not snap to multiples of
    // five: 12 goes to 17, not 15. At the ends 27 + 5 = 32 becomes 30, and 7 - 5 = 2 becomes 5.
    const Case cases[]{{10, 1, 15}, {10, -1, 5}, {5, -1, 5}, {30, 1, 30}, {12, 1, 17}, {27, 1, 30}, {7, -1, 5}};
    for (const Case& test : cases) {
        EXPECT_EQ(UndoDelay::stepped(test.seconds, test.direction), test.expected)
            << test.seconds << " " << test.direction;
    }
}

}  // namespace
}  // namespace corvane
