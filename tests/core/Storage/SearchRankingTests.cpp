/*
 * Holds the fast ranking to the plain one: over generated mail, SearchIndex::rankedMatches must
 * return the ids of rankedInOneStatement in the same order, whatever the expression, conditions
 * and limit. Other tests look at the pieces: the scores, bounds and match estimate of Bm25, the
 * packed entry lengths, and the spelling out of long prefixes. Each test fills its own in-memory
 * database first, and what it inserts or deletes afterwards shifts the counts behind the scores,
 * so expected values are worked out from the same state.
 */
#include "Coding/StoredForms.h"
#include "SearchRankingFixture.h"
#include "Storage/AppDatabase.h"
#include "Storage/SearchBm25.h"
#include "Storage/SearchIndex.h"
#include "Storage/SearchQuery.h"
#include "Storage/SearchRanking.h"
#include "Storage/SearchTermExpansion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono;
using testing::Ids;
using testing::now;
using testing::rankedInOneStatement;
using testing::SearchRankingTest;

using Scores = std::vector<std::pair<std::int64_t, double>>;

// FTS5's own bm25() of every match, by ascending id.
Scores bm25OfEveryMatch(Connection& db, const std::string& expression)
{
    Scores scores;
    // The weights are per column, in column order, and must equal those in rankedInOneStatement
    // and in the scorer, or the lists cannot agree. Lower scores are better matches.
    Statement statement = db.prepare("SELECT rowid, bm25(message_fts, 5.0, 3.0, 2.0, 1.0, 2.0) FROM message_fts "
                                     "WHERE message_fts MATCH ? ORDER BY rowid");
    statement.bind(1, expression);
    while (statement.step()) {
        scores.emplace_back(statement.columnInt64(0), statement.columnDouble(1));
    }
    return scores;
}

// The scorer's score of every match, by ascending id.
Scores scoresOfEveryMatch(Connection& db, const std::string& expression)
{
    Scores scores;
    // Without a scorer for the expression the list stays empty, which a comparison with a filled
    // list shows as a failure.
    const std::optional<SearchIndex::Bm25> bm25 = SearchIndex::Bm25::of(db, expression);
    if (bm25) {
        // The two limits of int64 take in every id. The third value handed over is the bound,
        // which is tested on its own below.
        bm25->score(db, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), nullptr,
            [&](std::int64_t id, double score, double) { scores.emplace_back(id, score); });
    }
    return scores;
}

TEST_F(SearchRankingTest, TheWalkGivesTheRowsAndOrderOfTheOneStatementRanking)
{
    // Enough mail for the walk to end early for common words and to take further slices for rare ones.
    generate(24'000);
    struct Case {
        // Gives the full-text expression alone. Filters it cannot express, such as has:attachment
        // or a date, are written out by hand in conditions, whose question marks take the
        // arguments in order.
        std::string text;
        std::string conditions;
        std::vector<DatabaseValue> arguments;
    };
    const std::string anna = "%anna@example.com%";
    // OR and NOT typed here are ordinary words, which the generated mail also holds. o'brien is
    // cut into o and brien and so takes another path than the single word obrien.
    const std::vector<Case> cases{
        {"meeting", "", {}},
        {"alpha", "", {}},
        {"meet", "", {}},
        {"w2 alph", "", {}},
        {"subject:alph", "", {}},
        {"a", "", {}},
        {"b", "", {}},
        {"o'brien", "", {}},
        {"obrien", "", {}},
        {"pr", "", {}},
        {"w1", "", {}},
        {"w2 w30", "", {}},
        {"alpha beta", "", {}},
        {"meeting review", "", {}},
        {"alpha beta gamma", "", {}},
        {"alpha beta gamma meeting", "", {}},
        {"w1 w2 w3 w4", "", {}},
        {"o'brien meeting", "", {}},
        {"meeting o'brien review", "", {}},
        {"review alphabet", "", {}},
        {"alpha OR beta", "", {}},
        {"NOT gamma", "", {}},
        {"\"alpha beta\"", "", {}},
        {"from:anna review", "", {}},
        {"to:obrien", "", {}},
        {"subject:\"alpha gamma\"", "", {}},
        {"from:anna@example.com", " AND m.from_addr LIKE ? ESCAPE '\\'", {DatabaseValue(anna)}},
        {"from:100%done@example.com meeting", " AND m.from_addr LIKE ? ESCAPE '\\'",
            {DatabaseValue(std::string("%100\\%done@example.com%"))}},
        {"to:anna@example.com", " AND (m.to_json LIKE ? ESCAPE '\\' OR m.cc_json LIKE ? ESCAPE '\\')",
            {DatabaseValue(anna), DatabaseValue(anna)}},
        {"has:attachment beta", " AND m.has_attachments = 1", {}},
        {"meeting before:2026-06-01 after:2025-01-01", " AND m.date < ? AND m.date >= ?",
            {DatabaseValue(std::string("2026-06-01 00:00:00.000")),
                DatabaseValue(std::string("2025-01-01 00:00:00.000"))}},
        {"meeting", " AND EXISTS (SELECT 1 FROM message_mailbox WHERE message_id = m.id AND mailbox_id = ?)",
            {DatabaseValue(std::int64_t{2})}},
        {"nothingatall", "", {}},
    };
    for (const Case& test : cases) {
        const std::optional<std::string> expression = SearchQuery::parse(test.text, "UTC").ftsExpression();
        ASSERT_TRUE(expression) << test.text;
        // A million is more than the 24'000 entries, so that run ranks every match, those with
        // future or unreadable dates included, while a limit of 1 lets the walk stop earliest.
        for (const std::int64_t limit : {1, 50, 200, 1'000'000}) {
            SCOPED_TRACE(*expression + test.conditions + " limit " + std::to_string(limit));
            database->reader().read([&](Connection& db) {
                const Ids expected = rankedInOneStatement(db, *expression, test.conditions, test.arguments, limit);
                EXPECT_EQ(
                    SearchIndex::rankedMatches(db, *expression, test.conditions, test.arguments, limit, now), expected);
            });
        }
    }
}

// Message i is dated 24'000 - i hours before now, about 2.7 years for the first, unless it shares
// the date of the one before. Ids and dates thus run nearly together, unlike in the test above.
TEST_F(SearchRankingTest, MailDatedInTheOrderOfItsIdsRanksAlike)
{
    // The messages walked are then every message from an id on, whose matches are not scored again.
    generate(24'000, Dates::inArrivalOrder);
    for (const std::string text : {"obrien", "o'brien", "meeting", "pr", "alpha", "w1", "to:obrien", "b"}) {
        const std::optional<std::string> expression = SearchQuery::parse(text, "UTC").ftsExpression();
        ASSERT_TRUE(expression) << text;
        for (const std::int64_t limit : {1, 50, 250, 1'000'000}) {
            SCOPED_TRACE(*expression + " limit " + std::to_string(limit));
            database->reader().read([&](Connection& db) {
                EXPECT_EQ(SearchIndex::rankedMatches(db, *expression, "", {}, limit, now),
                    rankedInOneStatement(db, *expression, "", {}, limit));
            });
        }
    }
}

TEST_F(SearchRankingTest, OtherExpressionSyntaxRanksAlike)
{
    // Operators the typed text never yields still rank as bm25() does, with a floor from every
    // phrase, those of NOT and OR included.
    generate(6'000);
    // These go in as FTS5 syntax without passing SearchQuery, which would quote the operators as
    // words. The accented capitals must fold to alph and so find alpha and alphabet.
    for (const std::string expression : {"\"alpha\" OR \"beta\"", "\"w1\" NOT \"w2\"", "(\"gamma\")",
             "NEAR(\"alpha\" \"beta\")", "{subject body_text} : \"alpha\"", "\"meeting\"*", "\"w1\" OR \"w2\"",
             "\"ÁLPH\"*", "\"alph\"* OR \"gamm\"*", "from_text : \"bo\" AND \"meet\"*", "\"meeting\" NOT \"alpha\"",
             "\"alpha\" \"beta\" NOT \"gamma\"", "\"o brien\" \"meeting\"", "\"alpha beta\" \"gamma\"",
             "\"meeting\" AND (\"review\" OR \"pr\")"}) {
        for (const std::int64_t limit : {1, 50, 1'000'000}) {
            SCOPED_TRACE(expression + " limit " + std::to_string(limit));
            database->reader().read([&](Connection& db) {
                EXPECT_EQ(SearchIndex::rankedMatches(db, expression, "", {}, limit, now),
                    rankedInOneStatement(db, expression, "", {}, limit));
            });
        }
    }
}

// Since lower is better, a bound is the best score a match could have: floor <= bound <= score. A
// match whose bound is already above the score asked for can then be passed over without working
// out its score.
TEST_F(SearchRankingTest, ABoundIsNoMoreThanTheScoreAndStandsInForItOnlyAboveTheLeastAsked)
{
    generate(6'000);
    struct Scored {
        std::int64_t id;
        double score;
        double bound;
    };
    std::size_t boundsGiven = 0;
    for (const std::string expression : {"\"obrien\"", "\"meeting\" \"w1\"", "(\"alpha\" OR \"alphabet\")",
             "subject : \"alpha\"", "\"w1\" OR \"w2\"", "\"alpha beta\""}) {
        SCOPED_TRACE(expression);
        database->reader().read([&](Connection& db) {
            const std::optional<SearchIndex::Bm25> bm25 = SearchIndex::Bm25::of(db, expression);
            ASSERT_TRUE(bm25);
            std::vector<Scored> matches;
            // Collects score and bound of every match by ascending id, the reference for the
            // scoreUpTo() calls below.
            bm25->score(db, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), nullptr,
                [&](std::int64_t id, double score, double bound) {
                    matches.push_back({id, score, bound});
                });
            ASSERT_FALSE(matches.empty());
            std::vector<double> scores;
            for (const Scored& match : matches) {
                EXPECT_LE(match.bound, match.score) << match.id;
                EXPECT_GE(match.bound, bm25->floor()) << match.id;
                scores.push_back(match.score);
            }
            std::sort(scores.begin(), scores.end());
            // Asked for the scores up to a quantile, a match is given its score where its bound is
            // at most that, and its bound otherwise.
            for (const double quantile : {0.0, 0.1, 0.5, 0.9}) {
                // Sorted ascending, the best score comes first: quantile 0.0 asks for that one
                // alone, and with 11 matches 0.5 picks scores[5].
                const double most = scores[static_cast<std::size_t>(quantile * static_cast<double>(scores.size() - 1))];
                // Pairs each call with the match at the same place in the list, so scoreUpTo()
                // must report every match, in id order, even where it gives a bound.
                std::size_t index = 0;
                bm25->scoreUpTo(db, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                    most, [&](std::int64_t id, double value) {
                        // Keeps a surplus call from reading past the vector. ASSERT leaves the
                        // lambda and not the test, so the count is checked again after the walk.
                        ASSERT_LT(index, matches.size());
                        const Scored& match = matches[index++];
                        ASSERT_EQ(id, match.id);
                        if (match.bound <= most) {
                            // Compared exactly and not within a tolerance: ranks rest on ties, and
                            // a last digit that differs could swap two messages.
                            EXPECT_EQ(value, match.score) << id;
                        } else {
                            EXPECT_EQ(value, match.bound) << id;
                            ++boundsGiven;
                        }
                    });
                EXPECT_EQ(index, matches.size());
            }
        });
    }
    // Bounds that stand in for scores, or nothing of the above was seen.
    EXPECT_GT(boundsGiven, 0u);
}

TEST_F(SearchRankingTest, TheMatchesOfAConjunctionAreAtMostThoseOfItsRarestPhrase)
{
    // The walk sizes its slices from this, so a sum for every phrase of a conjunction makes it
    // read far more than it needs, and a bound below the matches too little.
    generate(6'000);
    const auto entriesMatching = [](Connection& db, const std::string& expression) {
        Statement count = db.prepare("SELECT count(*) FROM message_fts WHERE message_fts MATCH ?");
        count.bind(1, expression);
        count.step();
        return count.columnInt64(0);
    };
    struct Case {
        std::string expression;
        std::vector<std::string> phrases;
        bool conjunction;
    };
    // A conjunction cannot match more entries than its rarest phrase does. For OR the sum is the
    // limit, and NOT is counted the same way, although its right side can only take matches away.
    const std::vector<Case> cases{
        {"\"meeting\" \"w1\"", {"\"meeting\"", "\"w1\""}, true},
        {"\"w1\" AND from_text : \"anna\" \"w2\"*", {"\"w1\"", "from_text : \"anna\"", "\"w2\"*"}, true},
        {"\"alpha\" \"meetin\"*", {"\"alpha\"", "\"meetin\"*"}, true},
        {"\"alpha\" OR \"beta\"", {"\"alpha\"", "\"beta\""}, false},
        {"\"meeting\" NOT \"w1\"", {"\"meeting\"", "\"w1\""}, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.expression);
        database->reader().read([&](Connection& db) {
            const std::optional<SearchIndex::Bm25> bm25 = SearchIndex::Bm25::of(db, test.expression);
            ASSERT_TRUE(bm25);
            std::int64_t fewest = std::numeric_limits<std::int64_t>::max();
            std::int64_t sum = 0;
            for (const std::string& phrase : test.phrases) {
                fewest = std::min(fewest, entriesMatching(db, phrase));
                sum += entriesMatching(db, phrase);
            }
            // If one phrase matched 300 entries and the other 40, a conjunction would give 40 and
            // an OR 340.
            EXPECT_EQ(bm25->matchesAtMost(), test.conjunction ? fewest : sum);
            EXPECT_GE(bm25->matchesAtMost(), entriesMatching(db, test.expression));
        });
    }
}

TEST_F(SearchRankingTest, LongEntriesScoreWithTheirWholeLength)
{
    // Column lengths on both sides of each width of the varints the index stores them in.
    generate(500);
    // Makes exactly count words, the first of them needle, so words(1) is needle alone. The
    // fillers repeat after 97, which keeps the number of distinct terms small.
    const auto words = [](std::size_t count) {
        std::string text = "needle";
        for (std::size_t index = 1; index < count; ++index) {
            text += " w" + std::to_string(index % 97);
        }
        return text;
    };
    write([&](Connection& db) {
        // A varint byte carries 7 bits: 127 takes one byte, 128 to 16'383 take two, and 16'384
        // takes three. A length read at the wrong width would also shift those of the columns
        // after it.
        for (const std::size_t length : {1, 127, 128, 129, 16'383, 16'384, 40'000}) {
            // Puts the long text first in the first column and then in the fourth, where the fifth
            // holds about half as much, so long lengths are read at the start and at the end of an
            // entry.
            for (const int column : {0, 3}) {
                db.execute("INSERT INTO message (account_id, remote_id, date) VALUES (1, ?, ?)",
                    "long-" + std::to_string(length) + "-" + std::to_string(column),
                    StoredForms::formatDate(now - days(length % 400)));
                // lastInsertRowId() is the message inserted just above; another insert in between
                // would file the entry under the wrong id.
                SearchIndex::index(db, db.lastInsertRowId(),
                    column == 0 ? SearchDocument(words(length), "", "", "needle", "")
                                : SearchDocument("needle", "", "", words(length), words(length / 2 + 1)),
                    now);
            }
        }
    });
    database->reader().read([&](Connection& db) {
        const std::string expression = "\"needle\"";
        const Scores expected = bm25OfEveryMatch(db, expression);
        // Seven lengths in two columns. The generated mail does not hold needle, so no other entry
        // matches.
        ASSERT_EQ(expected.size(), 14u);
        EXPECT_EQ(scoresOfEveryMatch(db, expression), expected);
        EXPECT_EQ(SearchIndex::rankedMatches(db, expression, "", {}, 1'000, now),
            rankedInOneStatement(db, expression, "", {}, 1'000));
    });
}

TEST_F(SearchRankingTest, ScoresReadThePackedCountsWhereTheyAreAndTheIndexsOwnElsewhere)
{
    // A row of search_entry_length covers 1'024 ids with two bytes for each, so ids up to 3'500
    // spread over chunks 0 to 3.
    generate(3'500);
    const std::string expression = "\"obrien\"";
    const auto scores
        = [&] { return database->reader().read([&](Connection& db) { return scoresOfEveryMatch(db, expression); }); };
    // Worked out once, because the changes below touch the packed table and leave the full-text
    // index, from which bm25() counts, as it was.
    const Scores expected = database->reader().read([&](Connection& db) { return bm25OfEveryMatch(db, expression); });
    ASSERT_GT(expected.size(), 100u);
    ASSERT_EQ(scores(), expected);

    // Rows the reader cannot use send it to the index's own counts.
    for (const char* damage : {"DELETE FROM search_entry_length WHERE chunk = 1",
             "UPDATE search_entry_length SET tokens = x'0100' WHERE chunk = 0",
             "UPDATE search_entry_length SET tokens = zeroblob(2048) WHERE chunk = 0"}) {
        SCOPED_TRACE(damage);
        // The damage adds up: chunk 1 stays gone while chunk 0 is first cut to two bytes and then
        // set to zeros at full size. A zero cannot be the length of an entry that holds a match.
        write([&](Connection& db) { db.execute(damage); });
        EXPECT_EQ(scores(), expected);
    }

    // A count it holds is the one scored.
    const auto inThirdRow
        = std::find_if(expected.rbegin(), expected.rend(), [](const auto& scored) { return scored.first / 1024 == 2; });
    // Takes a match from ids 2'048 to 3'071, whose row the loop above left whole, so that the
    // packed count is the one read.
    ASSERT_NE(inThirdRow, expected.rend());
    const std::int64_t stale = inThirdRow->first;
    write([&](Connection& db) {
        // For id 2'500 the place in the row is 2'500 & 1023 = 452 and the chunk is 2. The first
        // 904 bytes stay, bytes 905 and 906 become ffff, and the rest follows from byte 907, as
        // substr counts from 1. Joining with || gives text, hence the cast back to a blob.
        db.execute("UPDATE search_entry_length SET tokens = CAST(substr(tokens, 1, 2 * (? & 1023)) || x'ffff' "
                   "|| substr(tokens, 2 * (? & 1023) + 3) AS BLOB) WHERE chunk = ? >> 10",
            stale, stale, stale);
    });
    const auto scored = scores();
    ASSERT_EQ(scored.size(), expected.size());
    for (std::size_t index = 0; index < scored.size(); ++index) {
        if (scored[index].first == stale) {
            EXPECT_GT(scored[index].second, expected[index].second) << "a longer entry scores worse";
        } else {
            // The changed count must not reach past its own entry, so all other scores stay
            // exactly equal.
            EXPECT_EQ(scored[index], expected[index]);
        }
    }
}

TEST_F(SearchRankingTest, ALongPrefixIsSpelledOutAsTheFewTermsItBegins)
{
    generate(2'000);
    write([](Connection& db) {
        // Twenty terms that begin with longw, enough for that prefix to be left as it is.
        for (int index = 0; index < 20; ++index) {
            db.execute("INSERT INTO message (account_id, remote_id, date) VALUES (1, ?, '2026-01-01 00:00:00.000')",
                "long-" + std::to_string(index));
            SearchIndex::index(
                db, db.lastInsertRowId(), SearchDocument("longword" + std::to_string(index), "", "", "", ""), now);
        }
    });
    struct Case {
        std::string expression;
        std::string expanded;
        // For each phrase of the new expression, the place of the typed phrase it came from:
        // meeting and meetings both stem from phrase 0. Empty where the expression is unchanged.
        std::vector<int> phrases;
        bool conjunction = true;
        // Set where a phrase that all matches need has no term in the index. Under NOT a phrase
        // without terms takes nothing away, so the flag stays false there.
        bool matchesNothing = false;
    };
    const std::vector<Case> cases{
        {"\"meet\"*", "(\"meeting\" OR \"meetings\")", {0, 0}},
        {"\"Méet\"*", "(\"meeting\" OR \"meetings\")", {0, 0}},
        {"\"w1\" AND from_text : \"obri\"*", "\"w1\" AND from_text : \"obrien\"", {0, 1}},
        {"\"o'brie\"*", "\"o brien\"", {0}},
        // Unchanged: served by the prefix index, no term, too many terms, another form.
        {"\"pr\"*", "\"pr\"*", {}},
        {"\"zzzz\"*", "\"zzzz\"*", {}, true, true},
        {"\"w1\" \"zzzz\"*", "\"w1\" \"zzzz\"*", {}, true, true},
        {"\"longw\"*", "\"longw\"*", {}},
        {"\"meet\"* OR \"alph\"*", "\"meet\"* OR \"alph\"*", {}, false},
        {"\"meeting\" NOT \"zzzz\"*", "\"meeting\" NOT \"zzzz\"*", {}, false},
    };
    database->reader().read([&](Connection& db) {
        for (const Case& test : cases) {
            SCOPED_TRACE(test.expression);
            const SearchIndex::ExpandedExpression expanded = SearchIndex::expandPrefixes(db, test.expression);
            EXPECT_EQ(expanded.expression, test.expanded);
            EXPECT_EQ(expanded.phrases, test.phrases);
            EXPECT_EQ(expanded.conjunction, test.conjunction);
            EXPECT_EQ(expanded.matchesNothing, test.matchesNothing);
            // Where nothing matches, the index agrees.
            if (expanded.matchesNothing) {
                EXPECT_EQ(rankedInOneStatement(db, test.expression, "", {}, 10), Ids{});
            }
        }
    });
}

// Age is added to the score, so even for a single word the size of the scores decides the order.
// Counting just the entries left would change the idf, and with it how much age weighs.
TEST_F(SearchRankingTest, DeletedEntriesStillCountAsBm25CountsThem)
{
    generate(5'000);
    // bm25 keeps counting deleted entries in its idf.
    write([](Connection& db) { db.execute("DELETE FROM message WHERE id % 3 = 0"); });
    for (const std::string expression : {"\"prize\"", "\"w1\""}) {
        for (const std::int64_t limit : {1, 50}) {
            database->reader().read([&](Connection& db) {
                EXPECT_EQ(SearchIndex::rankedMatches(db, expression, "", {}, limit, now),
                    rankedInOneStatement(db, expression, "", {}, limit));
            });
        }
    }
}

// The search runs on the writing connection, since readers do not see rows that are not committed
// yet.
TEST_F(SearchRankingTest, ASearchAfterWritesInItsOwnTransactionCountsTheirEntries)
{
    generate(12'000);
    // Old mail written in the open transaction counts in bm25's figures as in bm25()'s own.
    write([&](Connection& db) {
        // Takes the index from 12'000 to 32'000 entries. None of the new ones matches the
        // searches, but they raise the entry count and lower the average length, and figures from
        // before the transaction would rank differently.
        for (int index = 0; index < 20'000; ++index) {
            db.execute("INSERT INTO message (account_id, remote_id, date) VALUES (1, ?, ?)",
                "late-" + std::to_string(index), StoredForms::formatDate(now - days(2'000 + index % 1'000)));
            SearchIndex::index(db, db.lastInsertRowId(), SearchDocument("other", "", "", "", ""), now);
        }
        for (const std::string expression : {"\"prize\"", "\"w1\""}) {
            for (const std::int64_t limit : {1, 50}) {
                EXPECT_EQ(SearchIndex::rankedMatches(db, expression, "", {}, limit, now),
                    rankedInOneStatement(db, expression, "", {}, limit));
            }
        }
    });
}

}  // namespace
}  // namespace corvane
