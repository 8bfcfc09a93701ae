// The attachment library's decisions without widgets: the period bounds in a named time zone,
// the query and filter state, the selection kept across new lists, the multi-selection's save
// part and the save banner's texts by phase.
#include "App/Attachments/LibraryFilters.h"
#include "App/Attachments/MultiSelectionSave.h"
#include "App/Attachments/SaveJobSummary.h"
#include "App/Translations.h"
#include "QtEventLoop.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Checks the attachment library's view logic as plain functions and values, with no model,
// database or widget. Filters turn into a query, a new list into a kept selection, attachment
// counts into a save offer, and a save job into a summary for its banner. Most tests run a table
// of cases and compare the whole outcome. The expected texts are English with US number formats,
// so the suite installs that locale and the translations once before its tests.
class AttachmentViewLogicTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The application object must exist first, because the translations are installed into it.
        testing::ensureApplication();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The static variable makes the installation happen once per process, even if the suite's
        // setup runs again. The comma expression drops the result of install and yields true, so
        // the variable says nothing about whether it worked.
        static const bool installed
            = (Translations::install(*QCoreApplication::instance(), QLocale(QLocale::English)), true);
        (void)installed;
    }

    static AttachmentItem item(std::int64_t id)
    {
        AttachmentItem made;
        made.attachment.id = id;
        return made;
    }
};

// Going back a month is a calendar step and not a fixed number of hours. A day that the target
// month lacks becomes that month's last day, so 31 March gives 28 February in 2026 and 29 February
// in 2024.
TEST_F(AttachmentViewLogicTest, PeriodsStepBackInTheCalendarOfTheZoneKeepingTheTimeOfDay)
{
    const QTimeZone stockholm("Europe/Stockholm");
    ASSERT_TRUE(stockholm.isValid());
    const auto at = [&](int year, int month, int day, int hour) {
        return QDateTime(QDate(year, month, day), QTime(hour, 0), stockholm);
    };
    struct Case {
        QDateTime now;
        LibraryPeriod period;
        QDateTime since;
    };
    // The week before 31 March 2026 contains the change to summer time, so it lasts 167 hours.
    // Taking off a flat 168 would give 09:00 on 24 March and not the expected 10:00.
    const Case cases[] = {
        // A month before 31 March is the last day of February; across the change to summer time
        // the wall-clock time stays.
        {at(2026, 3, 31, 10), LibraryPeriod::month, at(2026, 2, 28, 10)},
        {at(2026, 3, 31, 10), LibraryPeriod::week, at(2026, 3, 24, 10)},
        {at(2024, 3, 31, 10), LibraryPeriod::month, at(2024, 2, 29, 10)},
        // Month and year boundaries carry into the larger component.
        {at(2026, 1, 15, 9), LibraryPeriod::month, at(2025, 12, 15, 9)},
        {at(2026, 1, 3, 23), LibraryPeriod::week, at(2025, 12, 27, 23)},
        {at(2024, 2, 29, 12), LibraryPeriod::year, at(2023, 2, 28, 12)},
        {at(2026, 12, 31, 0), LibraryPeriod::year, at(2025, 12, 31, 0)},
    };
    for (const Case& c : cases) {
        const std::optional<QDateTime> since = LibraryPeriods::since(c.period, c.now);
        ASSERT_TRUE(since) << c.now.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(*since, c.since) << toString(c.period) << " from " << c.now.toString(Qt::ISODate).toStdString()
                                   << " gave " << since->toString(Qt::ISODate).toStdString();
        EXPECT_EQ(since->toSecsSinceEpoch(), c.since.toSecsSinceEpoch());
    }
    // The period all has no lower bound, which is told by an empty optional and not by some very
    // early date.
    EXPECT_FALSE(LibraryPeriods::since(LibraryPeriod::all, at(2026, 3, 31, 10)));

    // Each period must survive the way to its string and back. The loop goes over allCases, so a
    // period added there is covered too.
    for (const LibraryPeriod period : LibraryPeriods::allCases) {
        EXPECT_EQ(LibraryPeriods::fromString(toString(period)), period);
    }
    // Parsing is exact: another letter case or an empty string gives no period, and no default is
    // put in its place.
    EXPECT_FALSE(LibraryPeriods::fromString("Week"));
    EXPECT_FALSE(LibraryPeriods::fromString(""));
}

TEST_F(AttachmentViewLogicTest, TheQueryCarriesEveryFilterAndTheBoundChosenWithThePeriod)
{
    const QDateTime now(QDate(2026, 3, 31), QTime(10, 0), QTimeZone("Europe/Stockholm"));
    LibraryFilters filters;
    filters.kind = AttachmentKind::pdf;
    filters.sender = "anna@example.org";
    filters.accountId = 4;
    // The bound is worked out here, from the time passed in, and kept in the filters. The query
    // call below takes no time, which is why forming it later cannot shift the bound.
    filters.setPeriod(LibraryPeriod::month, now);
    // The text holds outer spaces and the characters %, _ and \, which matter in SQL LIKE
    // patterns. The filters must hand it on as typed; neither trimming nor escaping happens at
    // this stage.
    const AttachmentQuery query = filters.query(QStringLiteral(" 50%_off\\ "), std::string("bo@example.org"));
    EXPECT_EQ(query.text, " 50%_off\\ ") << "the search text is passed on untrimmed";
    EXPECT_EQ(query.kind, AttachmentKind::pdf);
    EXPECT_EQ(query.sender, "anna@example.org");
    EXPECT_EQ(query.accountId, 4);
    EXPECT_EQ(query.contact, "bo@example.org");
    EXPECT_EQ(query.limit, 1000);
    ASSERT_TRUE(query.since);
    // The query holds a chrono time point, so both sides are brought to milliseconds since the
    // epoch before they are compared. The bound is 28 February 10:00 in Stockholm, a month before
    // now.
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(query.since->time_since_epoch()).count(),
        QDateTime(QDate(2026, 2, 28), QTime(10, 0), QTimeZone("Europe/Stockholm")).toMSecsSinceEpoch());
    // Forming the query again later gives the same query, so its observation keeps running.
    EXPECT_EQ(filters.query(QStringLiteral(" 50%_off\\ "), std::string("bo@example.org")), query);
    // Choosing all again has to remove the bound set by the month, or the list would stay cut off.
    filters.setPeriod(LibraryPeriod::all, now);
    EXPECT_FALSE(filters.query({}, std::nullopt).since);
}

TEST_F(AttachmentViewLogicTest, AnyMenuOrSearchTextBeyondSpacesAndTabsFilters)
{
    const QDateTime now = QDateTime::currentDateTime();
    struct Case {
        const char* name;
        LibraryFilters filters;
        QString text;
        bool filtered;
    };
    LibraryFilters week;
    week.setPeriod(LibraryPeriod::week, now);
    // Only spaces and tabs count as an empty search, so a line break alone already filters. Each
    // menu is set on its own in one case, which shows that any single one is enough.
    const Case cases[] = {
        {"nothing", {}, {}, false},
        {"spaces and tabs", {}, QStringLiteral(" \t  "), false},
        {"a line break", {}, QStringLiteral(" \n"), true},
        {"text", {}, QStringLiteral(" pdf "), true},
        {"kind", {.kind = AttachmentKind::image}, {}, true},
        {"sender", {.sender = "a@example.org"}, {}, true},
        {"period", week, {}, true},
        {"account", {.accountId = 2}, {}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.filters.isFiltered(c.text), c.filtered) << c.name;
    }
}

TEST_F(AttachmentViewLogicTest, ANewListKeepsOnlyTheSelectedRowsStillListed)
{
    const std::vector<AttachmentItem> listed{item(9), item(3)};
    // Row 7 is no longer listed and drops out, while 3 stays. The function returns a set only when
    // the selection has to change.
    EXPECT_EQ(keptSelection({3, 7}, listed), (std::set<std::int64_t>{3}));
    EXPECT_EQ(keptSelection({3}, listed), std::nullopt) << "an unchanged selection is not written";
    EXPECT_EQ(keptSelection({}, listed), std::nullopt);
    // An empty set and no value mean different things here: the empty set says that the selection
    // must be cleared, no value says to leave it alone. Row 5 was selected and the list is now
    // empty, so it has to be cleared.
    EXPECT_EQ(keptSelection({5}, {}), std::set<std::int64_t>{});
    // The selected rows come in list order.
    const std::vector<AttachmentItem> chosen = selectedItems({item(9), item(4), item(3)}, {3, 9});
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0].id(), 9);
    EXPECT_EQ(chosen[1].id(), 3);
}

TEST_F(AttachmentViewLogicTest, LabelsOfKindsSendersAndCounts)
{
    EXPECT_STREQ(LibraryTexts::kindLabelKey(AttachmentKind::spreadsheet), "attachments.kind.spreadsheet");
    for (const AttachmentKind kind : AttachmentKinds::allCases) {
        // The label key is the fixed prefix plus the kind's own string, so renaming that string
        // also changes the key that the translations must contain.
        EXPECT_EQ(std::string(LibraryTexts::kindLabelKey(kind)), "attachments.kind." + std::string(toString(kind)));
    }
    EXPECT_EQ(LibraryTexts::kindLabel(AttachmentKind::pdf), QStringLiteral("PDF"));
    // A sender without a name is shown by the address. The count follows the locale's grouping, so
    // 1200 appears as 1,200.
    EXPECT_EQ(LibraryTexts::senderEntry(std::string(), "a@example.org", 1200), QStringLiteral("a@example.org (1,200)"));
    EXPECT_EQ(LibraryTexts::senderEntry(std::string("Anna"), "a@example.org", 3), QStringLiteral("Anna (3)"));
    // The singular form is for exactly 1; zero takes the plural.
    EXPECT_EQ(LibraryTexts::count(1), QStringLiteral("1 attachment"));
    EXPECT_EQ(LibraryTexts::count(0), QStringLiteral("0 attachments"));
    EXPECT_EQ(LibraryTexts::count(1000), QStringLiteral("1,000 attachments"));
}

TEST_F(AttachmentViewLogicTest, TheMultiSelectionOffersToSaveWhatIsKnownAndNamesWhatIsNot)
{
    struct Case {
        std::int64_t attachments;
        std::int64_t unfetched;
        std::optional<QString> button;
        std::optional<QString> note;
    };
    // The number is left out of the button only for a single attachment with nothing left to
    // download. Once messages are not downloaded, the number covers just the known attachments, so
    // even 1 or 0 is shown and the note explains the rest. With 0 known and 3 undownloaded
    // messages the button is still offered; with neither there is none.
    const Case cases[] = {
        {0, 0, std::nullopt, std::nullopt},
        {1, 0, QStringLiteral("Save Attachments…"), std::nullopt},
        {1, 2, QStringLiteral("Save 1 Attachments…"),
            QStringLiteral("2 messages are not downloaded yet; their attachments are fetched when you save.")},
        {0, 3, QStringLiteral("Save 0 Attachments…"),
            QStringLiteral("3 messages are not downloaded yet; their attachments are fetched when you save.")},
        {1500, 0, QStringLiteral("Save 1,500 Attachments…"), std::nullopt},
    };
    for (const Case& c : cases) {
        const MultiSelectionSave save = MultiSelectionSave::of(c.attachments, c.unfetched);
        EXPECT_EQ(save.button, c.button) << c.attachments << "/" << c.unfetched;
        EXPECT_EQ(save.unfetchedNote, c.note) << c.attachments << "/" << c.unfetched;
    }
}

TEST_F(AttachmentViewLogicTest, TheSaveBannerCountsTheFileBeingWrittenAndNeverPassesTheTotal)
{
    struct Case {
        int completed;
        int total;
        QString text;
        int value;
        int maximum;
    };
    // The text counts the file in progress, one more than those completed, but stops at the total:
    // 5 of 5 does not become 6. With a total of 0 it still says file 1. The bar shows the
    // completed count itself, and its maximum is at least 1, since a Qt progress bar with minimum
    // and maximum both 0 turns into a busy indicator.
    const Case cases[] = {
        {0, 5, QStringLiteral("Saving file 1 of 5"), 0, 5},
        {5, 5, QStringLiteral("Saving file 5 of 5"), 5, 5},
        {0, 0, QStringLiteral("Saving file 1 of 0"), 0, 1},
        {1999, 2000, QStringLiteral("Saving file 2,000 of 2,000"), 1999, 2000},
    };
    for (const Case& c : cases) {
        AttachmentSaving::Job job{.folder = "/home/me/Downloads",
            .phase = AttachmentSaving::Saving{{.completed = c.completed, .total = c.total, .currentName = "a.pdf"}}};
        const SaveJobSummary summary = SaveJobSummary::of(job);
        EXPECT_EQ(summary.stage, SaveJobSummary::Stage::saving);
        EXPECT_EQ(summary.progressText, c.text);
        EXPECT_EQ(summary.barValue, c.value);
        EXPECT_EQ(summary.barMaximum, c.maximum);
        EXPECT_EQ(summary.currentName, QStringLiteral("a.pdf"));
    }
    // A job made without a phase is in the preparing stage, which the banner has to handle before
    // any file count exists.
    EXPECT_EQ(SaveJobSummary::of(AttachmentSaving::Job{}).stage, SaveJobSummary::Stage::preparing);
}

TEST_F(AttachmentViewLogicTest, TheSaveBannerSumsUpTheResult)
{
    // The paths are only made up and no file is created, as the summary works from the result
    // alone.
    const auto files = [](int count) {
        std::vector<std::filesystem::path> saved;
        for (int index = 0; index < count; ++index) {
            saved.emplace_back("/home/me/Reports/f" + std::to_string(index));
        }
        return saved;
    };
    const auto failures = [](int count) {
        std::vector<AttachmentExport::Failure> failed;
        for (int index = 0; index < count; ++index) {
            failed.push_back({.attachmentId = index, .filename = "bad" + std::to_string(index) + ".pdf", .reason = "x"});
        }
        return failed;
    };
    struct Case {
        const char* name;
        int saved;
        int failed;
        std::vector<QString> unreachable;
        bool cancelled;
        bool success;
        QString headline;
        std::optional<QString> link;
        bool reveal;
    };
    // Success needs no failed file, no unreachable message and no cancelling. An empty result
    // without problems says there was nothing to save, but with failures it says 0 files were
    // saved. Cancelling changes the headline and gives no problem link by itself. Revealing the
    // folder depends only on at least one saved file, so it stays available after failures or a
    // cancel.
    const Case cases[] = {
        {"three saved", 3, 0, {}, false, true, QStringLiteral("Saved 3 files to Reports"), std::nullopt, true},
        {"one saved", 1, 0, {}, false, true, QStringLiteral("Saved 1 file to Reports"), std::nullopt, true},
        {"nothing", 0, 0, {}, false, true, QStringLiteral("Nothing to save"), std::nullopt, false},
        {"two failed", 0, 2, {}, false, false, QStringLiteral("Saved 0 files to Reports"), QStringLiteral("2 problems"),
            false},
        {"one failed", 2, 1, {}, false, false, QStringLiteral("Saved 2 files to Reports"), QStringLiteral("1 problem"),
            true},
        {"one unreachable", 2, 0, {QStringLiteral("Offer")}, false, false, QStringLiteral("Saved 2 files to Reports"),
            QStringLiteral("1 problem"), true},
        {"cancelled with four", 4, 0, {}, true, false, QStringLiteral("Cancelled after 4 files"), std::nullopt, true},
        {"cancelled with none", 0, 0, {}, true, false, QStringLiteral("Cancelled after 0 files"), std::nullopt, false},
    };
    for (const Case& c : cases) {
        // The folder ends in a slash, for which the standard path's filename() is empty. The
        // headline must still name Reports.
        AttachmentSaving::Job job{.folder = "/home/me/Reports/",
            .phase = AttachmentSaving::Done{{.saved = files(c.saved), .failed = failures(c.failed), .cancelled = c.cancelled}},
            .unreachableMessages = c.unreachable};
        const SaveJobSummary summary = SaveJobSummary::of(job);
        EXPECT_EQ(summary.stage, SaveJobSummary::Stage::done) << c.name;
        EXPECT_EQ(summary.success, c.success) << c.name;
        EXPECT_EQ(summary.headline, c.headline) << c.name;
        EXPECT_EQ(summary.failureLink, c.link) << c.name;
        EXPECT_EQ(summary.canReveal, c.reveal) << c.name;
    }

    // Failed files are listed by name before the messages that could not be fetched.
    AttachmentSaving::Job mixed{.folder = "/tmp/out",
        .phase = AttachmentSaving::Done{{.failed = failures(2)}},
        .unreachableMessages = {QStringLiteral("Offer")}};
    const SaveJobSummary summary = SaveJobSummary::of(mixed);
    // Two failed files and one unreachable message make three problems. The lines show a failed
    // file by its name alone, without the reason, and an unreachable message by its subject inside
    // a sentence.
    EXPECT_EQ(summary.problemCount, 3);
    EXPECT_EQ(summary.failureLines,
        (QStringList{QStringLiteral("bad0.pdf"), QStringLiteral("bad1.pdf"), QStringLiteral("Could not download “Offer”")}));
}

}  // namespace
}  // namespace corvane
