/*
 * Checks a full-text search index over stored messages: writing and removing entries, matching
 * typed text, ranking by column and age, token counts, and merging of segments. The fixture gives
 * a test its own in-memory database holding one account, and its helpers work through the writer
 * pool, mostly in one write per call. A message has to be stored before it is indexed, because an
 * entry for an id without a message is not kept. The index records its state in the message's
 * indexed_at, which is null while the message is pending. Index time and search time are passed
 * in, so rankings that depend on age do not change with the clock.
 */
#include "PackedEntryCounts.h"
#include "Storage/AppDatabase.h"
#include "Storage/SearchIndex.h"
#include "Storage/SearchIndexMerge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono;
using Ids = std::vector<std::int64_t>;

// The four empty columns add no tokens, so the length of such an entry is the number of words in
// its subject.
SearchDocument subjectOnly(std::string subject)
{
    return SearchDocument(std::move(subject), "", "", "", "");
}

// For expectations that leave the ranking open, such as entries that tie or whose order is not the
// point of the test.
std::set<std::int64_t> asSet(const Ids& ids)
{
    return {ids.begin(), ids.end()};
}

class SearchIndexTest : public ::testing::Test {
protected:
    static constexpr const char* defaultDate = "2024-05-01 08:00:00.000";
    // Equal to the default time of search(), so a message with the default date is about a month
    // old in both indexing and searching.
    static inline const system_clock::time_point indexTime = sys_days{2024y / 6 / 1};

    // Returns what the body returns, which lets the helpers below hand back ids and counts from
    // inside the write.
    template <class Body>
    auto write(Body&& body)
    {
        return database->writer().write(std::forward<Body>(body));
    }

    // The first row of a fresh database gets id 1, which is the account id that addMessage writes
    // as a literal.
    void SetUp() override
    {
        write([](Connection& db) {
            db.execute("INSERT INTO account (kind, email, color, created_at) "
                       "VALUES ('imap', 'me@example.com', '#336699', '2024-01-01 00:00:00.000')");
        });
    }

    // Without an id, null is bound and SQLite assigns the next one; lastInsertRowId then reports
    // the id in both cases. The counter keeps remote ids distinct within a test. The message
    // starts out pending, since indexed_at is not set here.
    std::int64_t addMessage(const std::string& date = defaultDate, std::optional<std::int64_t> id = std::nullopt)
    {
        return write([&](Connection& db) {
            db.execute("INSERT INTO message (id, account_id, remote_id, date) VALUES (?, 1, ?, ?)", id,
                "remote-" + std::to_string(++remoteCounter), date);
            return db.lastInsertRowId();
        });
    }

    // Stores first and indexes second, in two separate writes. Indexing can only attach to an
    // existing message, so the order cannot be swapped.
    std::int64_t addIndexed(const SearchDocument& document, const std::string& date = defaultDate)
    {
        const std::int64_t id = addMessage(date);
        write([&](Connection& db) { SearchIndex::index(db, id, document, indexTime); });
        return id;
    }

    // Filler entries that never match, so that the words the tests look for are rare and bm25
    // gives them weight.
    void addFiller(int count)
    {
        for (int index = 0; index < count; ++index) {
            addIndexed(SearchDocument(
                "filler words", "filler@example.com", "someone@example.com", "nothing of interest here", ""));
        }
    }

    Ids search(const std::string& text, std::int64_t limit = 50, system_clock::time_point now = sys_days{2024y / 6 / 1})
    {
        return write([&](Connection& db) { return SearchIndex::search(db, text, limit, now); });
    }

    // Gives no value when the column is null, which is how the tests recognise a message that is
    // waiting to be indexed.
    std::optional<std::string> indexedAt(std::int64_t id)
    {
        return write([&](Connection& db) {
            auto statement = db.prepare("SELECT indexed_at FROM message WHERE id = ?");
            statement.bind(1, id);
            statement.step();
            return statement.optionalText(0);
        });
    }

    std::int64_t entryCount()
    {
        return write([](Connection& db) {
            auto statement = db.prepare("SELECT count(*) FROM message_fts");
            statement.step();
            return statement.columnInt64(0);
        });
    }

    Ids pending(std::int64_t limit)
    {
        return write([&](Connection& db) { return SearchIndex::pendingMessageIds(db, limit); });
    }

    std::shared_ptr<AppDatabase> database = AppDatabase::inMemory();
    int remoteCounter = 0;
};

TEST_F(SearchIndexTest, IndexingAgainReplacesTheEntryAndItsTime)
{
    const std::int64_t id = addMessage();
    const auto first = sys_days{2024y / 3 / 1} + 12h + 34min + 56s + 789ms;
    // One millisecond after midnight shows that the stored text pads its fields with zeros:
    // 00:00:00.001, not 0:0:0.1.
    const auto second = sys_days{2024y / 3 / 2} + 1ms;

    write([&](Connection& db) { SearchIndex::index(db, id, subjectOnly("quarterly report"), first); });
    EXPECT_EQ(indexedAt(id), "2024-03-01 12:34:56.789");
    write([&](Connection& db) { SearchIndex::index(db, id, subjectOnly("holiday pictures"), second); });

    EXPECT_EQ(entryCount(), 1);
    EXPECT_EQ(indexedAt(id), "2024-03-02 00:00:00.001");
    EXPECT_EQ(search("quarterly"), Ids{});
    EXPECT_EQ(search("holiday"), Ids{id});
}

TEST_F(SearchIndexTest, EveryColumnIsSearchable)
{
    const std::int64_t subject = addIndexed(SearchDocument("apricot", "", "", "", ""));
    const std::int64_t from = addIndexed(SearchDocument("", "Bertil Banan <bertil@example.com>", "", "", ""));
    const std::int64_t to = addIndexed(SearchDocument("", "", "cecilia@example.org Dan", "", ""));
    const std::int64_t body = addIndexed(SearchDocument("", "", "", "a date palm", ""));
    const std::int64_t names = addIndexed(SearchDocument("", "", "", "", "invoice.pdf scan.png"));

    EXPECT_EQ(search("apricot"), Ids{subject});
    EXPECT_EQ(search("bertil"), Ids{from});
    EXPECT_EQ(search("cecilia example org"), Ids{to});
    EXPECT_EQ(search("palm"), Ids{body});
    EXPECT_EQ(search("invoice pdf"), Ids{names});
    EXPECT_EQ(asSet(search("example")), (std::set<std::int64_t>{from, to}));
}

// The entries cover accents stored but typed plain, plain text searched with accents, and
// combining marks. Folding just one side, the entry or the query, would fail some of the cases.
TEST_F(SearchIndexTest, DiacriticsAndCaseAreIgnoredOnBothSides)
{
    const std::int64_t accented
        = addIndexed(SearchDocument("Crème brûlée på Räksmörgås", "Jürgen Müller jurgen@example.de", "", "", ""));
    const std::int64_t plain = addIndexed(SearchDocument("naive resume for the cafe", "", "", "", ""));
    // Decomposed form (letter plus combining mark), as some senders write file names.
    const std::int64_t decomposed = addIndexed(SearchDocument("", "", "", "", "A\u030Angstro\u0308m.txt"));

    struct Case {
        const char* text;
        Ids expected;
    };
    const std::vector<Case> cases = {
        {"creme brulee", {accented}},
        {"CRÈME BRÛLÉE", {accented}},
        {"raksmorgas", {accented}},
        {"jurgen muller", {accented}},
        {"JÜRGEN", {accented}},
        {"naïve résumé", {plain}},
        {"Café", {plain}},
        {"ångström", {decomposed}},
        {"angstrom txt", {decomposed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(search(c.text), c.expected);
    }
}

TEST_F(SearchIndexTest, OnlyTheLastWordMatchesAsAPrefix)
{
    const std::int64_t id = addIndexed(subjectOnly("international conference"));

    EXPECT_EQ(search("conf"), Ids{id});
    EXPECT_EQ(search("co"), Ids{id}) << "two-letter prefixes use their own index";
    EXPECT_EQ(search("international conf"), Ids{id});
    EXPECT_EQ(search("inter conference"), Ids{}) << "earlier words match whole tokens only";
    // Words may come in another order than in the text. Here "conference" matches as a whole token
    // and "intern", now last, as the start of "international".
    EXPECT_EQ(search("conference intern"), Ids{id});
    EXPECT_EQ(search("conference meeting"), Ids{}) << "every word must occur";
}

// Dates are equal and each kiwi entry has six tokens, so neither age nor length can decide and the
// column weights alone set the order. The filler keeps the word rare: with 5 matches in 15 entries
// the usual bm25 rarity factor is log(10.5 / 5.5), about 0.65, while 5 in 5 would give log(0.5 /
// 5.5), which is negative.
TEST_F(SearchIndexTest, RanksByColumnWeight)
{
    addFiller(10);
    // Every entry holds the same number of tokens, the word once, in a different column.
    const std::int64_t body = addIndexed(SearchDocument("aa", "bb", "cc", "dd kiwi", "ee"));
    const std::int64_t to = addIndexed(SearchDocument("aa", "bb", "cc kiwi", "dd", "ee"));
    const std::int64_t from = addIndexed(SearchDocument("aa", "bb kiwi", "cc", "dd", "ee"));
    const std::int64_t names = addIndexed(SearchDocument("aa", "bb", "cc", "dd", "ee kiwi"));
    const std::int64_t subject = addIndexed(SearchDocument("aa kiwi", "bb", "cc", "dd", "ee"));

    const Ids ranked = search("kiwi");

    ASSERT_EQ(ranked.size(), 5u);
    EXPECT_EQ(ranked[0], subject);
    EXPECT_EQ(ranked[1], from);
    // Recipients and attachment names weigh the same.
    EXPECT_EQ(asSet({ranked[2], ranked[3]}), (std::set<std::int64_t>{to, names}));
    EXPECT_EQ(ranked[4], body);
    EXPECT_EQ(search("kiwi", 2), (Ids{subject, from}));
    EXPECT_EQ(search("kiwi", 0), Ids{});
}

TEST_F(SearchIndexTest, NewerMessagesRankFirstAndFutureDatesGetNoAgeTerm)
{
    addFiller(10);
    const auto now = sys_days{2024y / 6 / 1};
    const SearchDocument same("mango delivery", "", "", "", "");
    // The older message gets the smaller id, so that rowid order would put it first.
    const std::int64_t old = addIndexed(same, "2014-06-01 00:00:00.000");
    const std::int64_t recent = addIndexed(same, "2024-05-31 00:00:00.000");
    EXPECT_EQ(search("mango", 50, now), (Ids{recent, old}));

    // A weak match dated in the future must not outrank a strong match of today: the age of a
    // future date counts as zero, not as the logarithm of a negative number.
    const std::int64_t strongToday = addIndexed(subjectOnly("papaya"), "2024-06-01 00:00:00.000");
    // Ten days ahead of the search time. With its age taken as zero it ties with today's message
    // on age, and the subject's greater weight over the body decides.
    const std::int64_t weakFuture = addIndexed(SearchDocument("", "", "", "papaya", ""), "2024-06-11 00:00:00.000");
    EXPECT_EQ(search("papaya", 50, now), (Ids{strongToday, weakFuture}));
}

// Uses the same two entries for both searches and changes nothing but the time passed in, so the
// reversed order can come from the age term alone. In 2024 the ages are 3,653 days against zero;
// in 2260 they are about 246 and 236 years, a ratio near 1.04, which hardly counts in a logarithm.
TEST_F(SearchIndexTest, AgeIsMeasuredAtTheGivenTime)
{
    addFiller(10);
    const std::int64_t strongOld = addIndexed(subjectOnly("guava"), "2014-06-01 00:00:00.000");
    const std::int64_t weakNew = addIndexed(SearchDocument("", "", "", "guava", ""), "2024-06-01 00:00:00.000");

    // Just after the new message arrives, ten years of age outweigh the better match...
    EXPECT_EQ(search("guava", 50, sys_days{2024y / 6 / 1}), (Ids{weakNew, strongOld}));
    // ...while two centuries later both are about equally old and the better match wins
    // (nanosecond time points end in 2262).
    EXPECT_EQ(search("guava", 50, sys_days{2260y / 6 / 1}), (Ids{strongOld, weakNew}));
}

TEST_F(SearchIndexTest, RemoveAndRebuildMakeMessagesPending)
{
    const std::int64_t first = addIndexed(subjectOnly("lemon"));
    const std::int64_t second = addIndexed(subjectOnly("lemon"));
    const std::int64_t neverIndexed = addMessage();
    const std::int64_t fourth = addIndexed(subjectOnly("lemon"));
    EXPECT_EQ(pending(10), Ids{neverIndexed});

    // Removing an entry clears indexed_at, which puts the message back among the pending ones.
    // Removing one that was never indexed must do no harm and leave it pending.
    write([&](Connection& db) {
        SearchIndex::remove(db, second);
        SearchIndex::remove(db, neverIndexed);
    });
    EXPECT_EQ(indexedAt(second), std::nullopt);
    EXPECT_EQ(asSet(search("lemon")), (std::set<std::int64_t>{first, fourth}));
    EXPECT_EQ(pending(10), (Ids{second, neverIndexed}));

    // Rebuilding empties the index and marks all messages as pending, but indexes nothing itself:
    // the searches find nothing until the pending ids are worked through. Those come in ascending
    // order, so a limit of 2 gives the two lowest.
    write([](Connection& db) { SearchIndex::rebuild(db); });
    EXPECT_EQ(search("lemon"), Ids{});
    EXPECT_EQ(entryCount(), 0);
    EXPECT_EQ(pending(2), (Ids{first, second}));
    EXPECT_EQ(pending(100), (Ids{first, second, neverIndexed, fourth}));
    EXPECT_EQ(pending(0), Ids{});
    EXPECT_EQ(pending(-1), Ids{}) << "a negative limit must not mean 'no limit'";
}

TEST_F(SearchIndexTest, DeletingAMessageRemovesItsEntry)
{
    const std::int64_t gone = addIndexed(subjectOnly("cherry season"));
    const std::int64_t kept = addIndexed(subjectOnly("cherry jam"));

    // Plain SQL without a call to SearchIndex, so the entry has to disappear along with the
    // message row.
    write([&](Connection& db) { db.execute("DELETE FROM message WHERE id = ?", gone); });

    EXPECT_EQ(search("cherry"), Ids{kept});
    EXPECT_EQ(entryCount(), 1);
}

// Follows the per-entry token counts that are stored packed in search_entry_length. The chunk is
// the id divided by 1,024: ids 1 and 1023 share chunk 0, 1024 and 1025 chunk 1, 2400 is in chunk 2
// and 9000 in chunk 8.
TEST_F(SearchIndexTest, TokenCountsFollowEveryWriteOfTheEntries)
{
    using Counts = std::map<std::int64_t, std::uint32_t>;
    const auto counts = [&] { return write([](Connection& db) { return testing::packedEntryCounts(db); }); };
    const std::string manyWords = [] {
        std::string words;
        for (int word = 0; word < 70'000; ++word) {
            words += "w ";
        }
        return words;
    }();
    // Ids on both sides of the rows' edges, each row holding the entries of 1,024 ids.
    for (const std::int64_t id : {1, 1023, 1024, 1025, 2400, 9000}) {
        addMessage(defaultDate, id);
    }
    write([&](Connection& db) {
        SearchIndex::Writer writer(db, indexTime);
        writer.add(1, SearchDocument("one two", "three", "", "", ""));
        writer.add(1023, SearchDocument("", "", "a@example.com", "", ""));
        writer.add(1024, subjectOnly("solo"));
        writer.add(1025, SearchDocument("", "", "", manyWords, ""));
        writer.add(2400, SearchDocument("", "", "", "four words of body", "file.pdf"));
        writer.add(2401, subjectOnly("no message under this id"));
        writer.flush();
    });
    EXPECT_EQ(counts(), (Counts{{1, 3}, {1023, 3}, {1024, 1}}))
        << "too many tokens for the row, and the last row waiting for the index to grow past it";
    // Id 9000 lies in a later chunk, so the index has now grown past chunk 2 and the 6 of id 2400
    // appears. The two tokens of 9000 are missing from the counts in turn, as its own row is now
    // the last.
    write([](Connection& db) { SearchIndex::index(db, 9000, subjectOnly("far on"), indexTime); });
    EXPECT_EQ(counts(), (Counts{{1, 3}, {1023, 3}, {1024, 1}, {2400, 6}}));

    // Three ways of changing a count: indexing again replaces 3 by 5, remove() drops it, and
    // deleting the message below drops it too. Id 1025 never had a count, so its removal covers
    // the case of nothing to drop.
    write([](Connection& db) { SearchIndex::index(db, 1, subjectOnly("now five words in it"), indexTime); });
    write([](Connection& db) {
        SearchIndex::remove(db, 1024);
        SearchIndex::remove(db, 1025);
    });
    write([](Connection& db) { db.execute("DELETE FROM message WHERE id = 1023"); });
    EXPECT_EQ(counts(), (Counts{{1, 5}, {2400, 6}}));
    EXPECT_EQ(write([](Connection& db) {
        Statement rows = db.prepare("SELECT count(*) FROM search_entry_length WHERE chunk = 1");
        rows.step();
        return rows.columnInt64(0);
    }),
        0)
        << "a row whose counts are all gone goes";

    write([](Connection& db) { SearchIndex::rebuild(db); });
    EXPECT_EQ(counts(), Counts{});
}

// An entry is tied to its message by id alone. If text were kept for a missing id, a message
// stored later under that id would be found by words it does not contain.
TEST_F(SearchIndexTest, IndexingAMissingMessageLeavesNoEntryForALaterOne)
{
    write([](Connection& db) { SearchIndex::index(db, 999, subjectOnly("stale secret"), indexTime); });
    EXPECT_EQ(entryCount(), 0);

    const std::int64_t later = addMessage(defaultDate, 999);
    EXPECT_EQ(search("stale"), Ids{}) << "message " << later << " must not inherit another text";
    EXPECT_EQ(pending(10), Ids{later});
}

// The entry and indexed_at are written in the caller's transaction, so both vanish when it throws.
// If one survived, the message would either be findable while pending or count as indexed without
// an entry.
TEST_F(SearchIndexTest, AFailedWriteRollsBackTheEntryWithTheMessage)
{
    const std::int64_t id = addMessage();
    EXPECT_THROW(write([&](Connection& db) {
        SearchIndex::index(db, id, subjectOnly("rollback"), indexTime);
        throw std::runtime_error("the caller's write fails later");
    }),
        std::runtime_error);

    EXPECT_EQ(search("rollback"), Ids{});
    EXPECT_EQ(indexedAt(id), std::nullopt);
}

TEST_F(SearchIndexTest, TypedQuerySyntaxIsSearchedAsTextAndNeverFails)
{
    const std::int64_t pets = addIndexed(SearchDocument("cats or dogs", "", "", "near the river", ""));
    const std::int64_t birds = addIndexed(SearchDocument("cats and birds", "", "", "not here", ""));
    const std::int64_t caret = addIndexed(SearchDocument("subject: caret ^ start", "", "", "", "(draft).txt"));
    const std::set<std::int64_t> cats = {pets, birds};

    // The text is a std::string because one case holds a NUL. Its explicit length of 9 keeps
    // "dogs"; built from a plain literal, the text would end after "cats" and find both pets and
    // birds.
    struct Case {
        const char* name;
        std::string text;
        std::set<std::int64_t> expected;
    };
    // Operators become ordinary words that must occur: "cats OR dogs" finds pets, whose subject
    // contains "or", and not birds. Pieces joined by punctuation must stand side by side: pets
    // holds near, cats and dogs, yet "NEAR(cats dogs)" finds nothing because "near" is not
    // followed by "cats". In the same way "ca*ts" asks for the tokens "ca" and "ts", not for
    // "cats".
    const std::vector<Case> cases = {
        {"OR is a word", "cats OR dogs", {pets}},
        {"NOT is a word", "NOT here", {birds}},
        {"NEAR is a word", "NEAR river", {pets}},
        {"AND is a word, last one a prefix", "cats AND", {birds}},
        {"minus is no negation", "-cats", cats},
        {"trailing minus", "cats -", cats},
        {"opening parenthesis", "(cats", cats},
        {"a NEAR group is a phrase, not proximity", "NEAR(cats dogs)", {}},
        {"column filter", "subject:caret", {caret}},
        {"caret", "^start", {caret}},
        {"parenthesised name", "(draft).txt", {caret}},
        {"leading quote", "\"cats", cats},
        {"trailing quote", "cats\"", cats},
        {"quoted phrase words match one by one", "\"dogs cats\"", {pets}},
        {"star inside", "ca*ts", {}},
        {"NUL between words", std::string("cats\0dogs", 9), {pets}},
        {"invalid UTF-8 after a word", "cats \xff", cats},
        {"mixed case", "CaTs Or DoGs", {pets}},
        {"lone quote", "\"", {}},
        {"quotes only", "\"\" \"\"\"", {}},
        {"lone star", "*", {}},
        {"lone minus", "-", {}},
        {"parentheses", "( )", {}},
        {"colon", ":", {}},
        {"caret alone", "^", {}},
        {"punctuation mix", "- * \" ( ) : ^ +", {}},
        {"typographic punctuation", "\u201c\u2026\u201d \u2014", {}},
        {"symbols the tokeniser drops", "\u2192 \U0001F642 \u0301", {}},
        {"empty", "", {}},
        {"whitespace", " \t\r\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ids found;
        EXPECT_NO_THROW(found = search(c.text));
        EXPECT_EQ(asSet(found), c.expected);
    }
}

// The order matters: the refusals are tried while the index is still fragmented. After the merge a
// single segment is left, and a bound of 1 would refuse without regard to the stop request.
TEST_F(SearchIndexTest, MergingLeavesOneSegmentTheSameResultsAndAnIndexThatGoesOn)
{
    // Each write below is a transaction of its own, and with it a segment.
    addFiller(40);
    const std::int64_t older = addIndexed(subjectOnly("meeting agenda"), "2024-04-01 09:00:00.000");
    const std::int64_t newer = addIndexed(subjectOnly("meeting notes and agenda"), "2024-05-20 09:00:00.000");
    addIndexed(subjectOnly("meetup"), "2024-05-21 09:00:00.000");
    DatabasePool& pool = database->writer();
    const auto segments = [&] { return pool.read([](Connection& db) { return SearchIndex::segmentCount(db); }); };
    const std::int64_t before = segments();
    ASSERT_GT(before, 1);
    // Results taken before the merge serve as the reference afterwards. The newer message has the
    // longer subject, which bm25 favours less, but it is about 12 days old against 61 and so ranks
    // first.
    const Ids both = search("meeting agenda");
    const Ids prefix = search("meet");
    EXPECT_EQ(both, (Ids{newer, older}));

    // Up to the bound, and when asked to stop, nothing is merged.
    EXPECT_FALSE(SearchIndex::mergeWhenFragmented(pool, {}, before));
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_FALSE(SearchIndex::mergeWhenFragmented(pool, stopped.get_token(), 1));
    EXPECT_EQ(segments(), before);

    EXPECT_TRUE(SearchIndex::mergeWhenFragmented(pool, {}, 1));
    EXPECT_EQ(segments(), 1);
    EXPECT_EQ(search("meeting agenda"), both);
    EXPECT_EQ(search("meet"), prefix);

    const std::int64_t latest = addIndexed(subjectOnly("agenda of the meeting"), "2024-05-30 09:00:00.000");
    EXPECT_EQ(search("meeting agenda"), (Ids{latest, newer, older}));
    // The write after the merge adds a second segment, which is up to the bound of 2 but not above
    // it, so no merge is due.
    EXPECT_FALSE(SearchIndex::mergeWhenFragmented(pool, {}, 2));
}

TEST_F(SearchIndexTest, TextWithoutWordsDoesNotTouchTheDatabase)
{
    // A bare connection has no index table: any statement would fail.
    Connection bare = Connection::openInMemory();
    // Whitespace and punctuation leave no word to look for, so the search has to return its empty
    // result before it prepares a statement.
    for (const std::string text : {"", "   \n", "\"", "*", "( ) : ^ -"}) {
        EXPECT_EQ(SearchIndex::search(bare, text, 10, system_clock::now()), Ids{}) << text;
    }
}

}  // namespace
}  // namespace corvane
