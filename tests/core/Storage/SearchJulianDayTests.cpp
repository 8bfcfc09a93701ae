#include "Storage/AppDatabase.h"
#include "Storage/SearchJulianDay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace corvane {
namespace {

std::string storedDate(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    char text[32];
    std::snprintf(
        text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", year, month, day, hour, minute, second, millisecond);
    return text;
}

TEST(SearchJulianDayTest, EqualsSQLitesJulianDayToTheBit)
{
    std::vector<std::string> dates{storedDate(0, 1, 1, 0, 0, 0, 0), storedDate(9999, 12, 31, 23, 59, 59, 999),
        storedDate(2024, 2, 29, 12, 0, 0, 500), storedDate(1900, 3, 1, 0, 0, 0, 1),
        // Days past the month's end and the hour 24 roll over, as SQLite reads them.
        storedDate(2023, 2, 29, 0, 0, 0, 0), storedDate(2026, 4, 31, 8, 30, 0, 0),
        storedDate(2026, 11, 30, 24, 0, 0, 0)};
    std::mt19937 random(11);
    const auto in
        = [&](int lowest, int highest) { return std::uniform_int_distribution<int>(lowest, highest)(random); };
    for (int index = 0; index < 20'000; ++index) {
        // Mostly recent years, where mail is, with every millisecond of the second.
        const int year = index % 4 == 0 ? in(0, 9999) : in(1990, 2060);
        dates.push_back(storedDate(year, in(1, 12), in(1, 28), in(0, 23), in(0, 59), in(0, 59), in(0, 999)));
    }
    // Runs of dates on one day, newest first as the walk reads them, for the reader that keeps
    // the day's part.
    for (int index = 0; index < 2'000; ++index) {
        dates.push_back(storedDate(2026, 3, 1 + index / 100, 23 - index % 100 / 5, 59 - index % 5, 0, 0));
    }
    SearchIndex::StoredDateReader reader;
    const auto database = AppDatabase::inMemory();
    database->reader().read([&](Connection& db) {
        Statement statement = db.prepare("SELECT julianday(?)");
        for (const std::string& date : dates) {
            statement.reset();
            statement.bind(1, date);
            ASSERT_TRUE(statement.step());
            const std::optional<double> day = SearchIndex::julianDayOfStoredDate(date);
            ASSERT_TRUE(day) << date;
            // Equal doubles, not merely close ones: ranks are compared with SQL's.
            ASSERT_EQ(*day, statement.columnDouble(0)) << date;
            ASSERT_EQ(reader.julianDay(date), day) << date;
        }
    });
}

TEST(SearchJulianDayTest, TextOfAnyOtherShapeHasNone)
{
    for (const std::string text :
        {"", "2026-05-01", "2026-05-01 08:00:00", "2026-05-01T08:00:00.000", "2026-05-01 08:00:00.000Z",
            " 2026-05-01 08:00:00.00", "2026-13-01 08:00:00.000", "2026-00-01 08:00:00.000", "2026-05-00 08:00:00.000",
            "2026-05-32 08:00:00.000", "2026-05-01 25:00:00.000", "2026-05-01 08:60:00.000", "2026-05-01 08:00:60.000",
            "2026-05-01 08:00:0a.000", "-026-05-01 08:00:00.000", "2461000.5", "now"}) {
        EXPECT_FALSE(SearchIndex::julianDayOfStoredDate(text)) << text;
    }
    // A reader that has just read the same day still reads the rest of the text.
    SearchIndex::StoredDateReader reader;
    for (const std::string text : {"2026-05-01 08:00:00.000", "2026-05-01 25:00:00.000", "2026-05-01 08:00:00.000",
             "2026-05-01T08:00:00.000", "2026-05-01 08:00:00.000", "2026-05-01 08:0a:00.000", "2026-05-32 08:00:00.000",
             "2026-05-32 08:00:00.000"}) {
        EXPECT_EQ(reader.julianDay(text), SearchIndex::julianDayOfStoredDate(text)) << text;
    }
}

}  // namespace
}  // namespace corvane
