/*
 * Checks that scoring split by id range among several readers gives the same ids in the same order
 * as the single SQL statement of the fixture. The first test compares whole rankings over
 * generated mail. The second checks the split itself, where a wrong boundary would drop a match or
 * list it twice.
 */
#include "SearchRankingFixture.h"
#include "Storage/SearchRanking.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace corvane {
namespace {

using testing::now;
using testing::rankedInOneStatement;
using testing::SearchRankingTest;

TEST_F(SearchRankingTest, ScoringManyMatchesInPartsOnOtherReadersRanksAlike)
{
    // In a file, whose pool lends its idle readers to score the parts side by side, and after a
    // commit, so that the parts read a snapshot SQLite records.
    testing::TemporaryDirectory directory;
    // Has to come before generate(), which fills the database the fixture holds at that moment.
    database = AppDatabase::open(StorageLocation{directory.path() / "Corvane"});
    generate(24'000);
    for (const std::string expression : {"\"alpha\" OR \"beta\"", "\"a\" OR \"b\" OR \"o\"",
             "\"w1\" OR \"w2\" OR \"meeting\"", "\"review\" OR \"pr\" OR \"gamma\" OR \"beta\""}) {
        for (const std::int64_t limit : {1, 50, 200, 1'000, 5'000}) {
            SCOPED_TRACE(expression + " limit " + std::to_string(limit));
            database->reader().read([&](Connection& db) {
                EXPECT_EQ(SearchIndex::rankedMatches(db, expression, "", {}, limit, now, nullptr, &database->reader()),
                    rankedInOneStatement(db, expression, "", {}, limit));
            });
        }
    }
}

TEST(IdRangesInPartsTest, TheRangesHoldEveryIdUpToTheLastOnceInEqualParts)
{
    using SearchIndex::IdRange;
    constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::int64_t low, high, last, parts;
        std::vector<IdRange> ranges;
    };
    // A part is the span divided by the number of parts, rounded up: 1 to 10 in three gives 4, so
    // the ranges end at 4 and 8 and the last takes the rest. The outer ends reach past low and
    // high. A negative low gives one range, and 0 to most spans one id more than int64 can count.
    for (const Case& test :
        std::vector<Case>{
            {1, 9, most, 3, {{least, 3}, {4, 6}, {7, most}}},
            {1, 10, most, 3, {{least, 4}, {5, 8}, {9, most}}},
            {1, 24'000, 12'000, 3, {{least, 4'000}, {4'001, 8'000}, {8'001, 12'000}}},
            {1, 2, most, 3, {{least, 1}, {2, most}}},
            {5, 5, most, 3, {{least, most}}},
            {100, 200, 50, 3, {{least, 50}}},
            {1, 9, most, 1, {{least, most}}},
            {-5, 9, most, 3, {{least, most}}},
            {0, most, most, 3, {{least, most / 3}, {most / 3 + 1, 2 * (most / 3 + 1) - 1}, {2 * (most / 3 + 1), most}}},
        }) {
        SCOPED_TRACE(std::to_string(test.low) + ".." + std::to_string(test.high) + " up to " + std::to_string(test.last)
            + " in " + std::to_string(test.parts));
        EXPECT_EQ(SearchIndex::idRangesInParts(test.low, test.high, test.last, test.parts), test.ranges);
    }
}

}  // namespace
}  // namespace corvane
