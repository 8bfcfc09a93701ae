/*
 * Checks the way from typed search text to the list of messages found. The first tests use
 * SearchQuery alone: cutting text into tokens, sorting tokens into filters and plain words,
 * reading dates as days in a zone, and writing the FTS5 expression. The tests on SearchTest then
 * store messages and send text through the same parser into SearchStore::search, so their id lists
 * depend on parsing, indexing and ordering together. Message ages are given in hours before a
 * fixed now, which keeps the expected order steady.
 */
#include "MessageListFixture.h"
#include "Storage/MessageStore.h"
#include "Storage/SearchStore.h"
#include "Ingestion/Ingestion.h"

#include "Storage/SearchIndex.h"
#include "Storage/SearchQuery.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono;
using Strings = std::vector<std::string>;

// One hour ahead of UTC in winter and two in summer, so a day bound that ignored the zone or the
// season would come out wrong.
constexpr const char* stockholm = "Europe/Stockholm";

// Quotes stay in the token, since parse() needs them to tell "from:anna" in quotes, a word, from
// the filter. A quote left open runs to the end of the text and keeps the blanks inside it.
TEST(SearchQueryTest, TokensSplitAtWhitespaceOutsideQuotes)
{
    // Some literals are cut in two because a hex escape takes in all the hex digits after it: the
    // c of curly or the b would become part of the byte. E3 80 80 is the ideographic space, which
    // separates as a blank does, and CR LF leaves no empty token between b and c.
    const struct {
        const char* text;
        Strings tokens;
    } cases[] = {
        {"  anna \t smith\n", {"anna", "smith"}},
        {"subject:\"two words\" x", {"subject:\"two words\"", "x"}},
        {"a \"unbalanced rest  of text", {"a", "\"unbalanced rest  of text"}},
        {"\xe2\x80\x9c"
         "curly\xe2\x80\x9d quotes",
            {"\xe2\x80\x9c"
             "curly\xe2\x80\x9d",
                "quotes"}},
        {"a\xe3\x80\x80"
         "b\r\nc",
            {"a", "b", "c"}},
        {"", {}},
    };
    for (const auto& example : cases) {
        EXPECT_EQ(SearchQuery::tokens(example.text), example.tokens) << example.text;
    }
}

// A token is a filter if a known key, in any case, stands before the colon and a value is left
// after quotes and blanks are taken off. Otherwise the token stays a word as typed, colon and
// quotes included. Filters of one kind add up: to:bo till:cy gives bo and cy.
TEST(SearchQueryTest, KeysInEnglishAndSwedishMakeFiltersAndEverythingElseIsAWord)
{
    // Designated initializers must follow the order in which the fields are declared, so words
    // comes before from in these rows.
    const struct {
        const char* text;
        SearchQuery query;
    } cases[] = {
        {"FROM:anna", {.from = {"anna"}}},
        {"Från:anna", {.from = {"anna"}}},
        // "från" typed with a combining ring.
        {"fra\xcc\x8an:anna", {.from = {"anna"}}},
        {"to:bo till:cy", {.to = {"bo", "cy"}}},
        {"subject:\"two words\" ämne:x", {.subject = {"two words", "x"}}},
        {"ÄMNE:x", {.subject = {"x"}}},
        {"from:", {.words = {"from:"}}},
        {"from:\"\"", {.words = {"from:\"\""}}},
        {"cc:anna", {.words = {"cc:anna"}}},
        {":anna", {.words = {":anna"}}},
        {"\"from:anna\"", {.words = {"\"from:anna\""}}},
        {"from:anna smith", {.words = {"smith"}, .from = {"anna"}}},
        {"has:attachment", {.hasAttachment = true}},
        {"has:Bilaga", {.hasAttachment = true}},
        {"har:fil", {.hasAttachment = true}},
        {"has:pdf", {.words = {"has:pdf"}}},
        {"from:\" anna \"", {.from = {"anna"}}},
        {"   ", {}},
    };
    for (const auto& example : cases) {
        EXPECT_EQ(SearchQuery::parse(example.text, stockholm), example.query) << example.text;
    }
}

// A date is year first, then month and day, and a part left out counts as 1: 2024-5 is 1 May. Runs
// of separators count as one and those at the ends are ignored, so --2024//01..01- is 1 January.
// Days the calendar lacks are refused rather than moved into the next month.
TEST(SearchQueryTest, DatesAreDaysInTheZoneAndRollOversAreRefused)
{
    // Midnight in Stockholm as UTC: 1 May gives 30 April 22:00, 1 January gives 31 December 23:00.
    // Whole months are taken as summer or winter, which holds for the days listed; a row after the
    // clock changes in late March or late October would need the exact day.
    const auto stockholmMidnight = [](year_month_day day) {
        return sys_days{day} - hours{day.month() >= April && day.month() <= October ? 2 : 1};
    };
    const struct {
        const char* value;
        std::optional<system_clock::time_point> day;
    } cases[] = {
        {"2024-05-01", stockholmMidnight(2024y / May / 1)},
        {"2024/05/03", stockholmMidnight(2024y / May / 3)},
        {"2024.5.3", stockholmMidnight(2024y / May / 3)},
        {"2024-5", stockholmMidnight(2024y / May / 1)},
        {"2024", stockholmMidnight(2024y / January / 1)},
        {"--2024//01..01-", stockholmMidnight(2024y / January / 1)},
        {"+2024-2-29", stockholmMidnight(2024y / February / 29)},
        {"2200-12-31", stockholmMidnight(2200y / December / 31)},
        {"2024-02-30", std::nullopt},
        {"2023-02-29", std::nullopt},
        {"2024-04-31", std::nullopt},
        {"1969", std::nullopt},
        {"2201", std::nullopt},
        {"2024-13", std::nullopt},
        {"2024-0", std::nullopt},
        {"2024-05-03-01", std::nullopt},
        {"03.05.2024", std::nullopt},
        {"2024-05-1x", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& example : cases) {
        EXPECT_EQ(SearchQuery::day(example.value, stockholm), example.day) << example.value;
    }
    // Midnight that a daylight-saving change skips: the day starts at the change.
    EXPECT_EQ(SearchQuery::day("2024-09-08", "America/Santiago"), sys_days{2024y / September / 8} + hours{4});

    const auto query
        = SearchQuery::parse("before:2024-02-30 before:2024 before:2023-06 after:2024-05 efter:1969", stockholm);
    // A date that is refused leaves its whole token among the words, key included.
    EXPECT_EQ(query.words, (Strings{"before:2024-02-30", "efter:1969"}));
    // Of the two readable before: dates, 2023-06 is kept, which is both the earlier day and the
    // one typed last.
    EXPECT_EQ(query.before, stockholmMidnight(2023y / June / 1));
    EXPECT_EQ(query.after, stockholmMidnight(2024y / May / 1));
}

TEST(SearchQueryTest, MatchExpressionQuotesWordsAndRestrictsFilterRunsToTheirColumns)
{
    const struct {
        SearchQuery query;
        std::optional<std::string> expression;
    } cases[] = {
        {{.words = {"hello", "wor\"ld"}}, R"("hello" "wor""ld"*)"},
        {{.from = {"anna.berg@example.org"}},
            R"(from_text : "anna"* AND from_text : "berg"* AND from_text : "example"* AND from_text : "org"*)"},
        {{.words = {"x"}, .to = {"bo"}, .subject = {"two words"}},
            R"("x"* AND to_text : "bo"* AND subject : "two"* AND subject : "words"*)"},
        {{.subject = {"!!!"}}, std::nullopt},
        {{.words = {"!!!", "--"}}, std::nullopt},
        {{.hasAttachment = true}, std::nullopt},
    };
    for (const auto& example : cases) {
        EXPECT_EQ(example.query.ftsExpression(), example.expression);
    }
    EXPECT_TRUE(SearchQuery().isEmpty());
    // No expression does not mean an empty query: has:attachment alone gives nullopt above and
    // must still list mail.
    EXPECT_FALSE(SearchQuery{.hasAttachment = true}.isEmpty());
}

// Adds indexing and searching to the message list fixture. A test whose searches hold no words can
// store its messages with add() alone.
class SearchTest : public testing::MessageListFixture {
protected:
    // Builds the entry from the message as read back from the store, so add() has to come first;
    // it also gives the id the entry is filed under.
    std::int64_t indexed(Message message, const Ids& mailboxes)
    {
        const std::int64_t id = add(message, mailboxes);
        write([&](Connection& db) {
            SearchIndex::index(db, id, Ingestion::document(*MessageStore(store).message(db, id), std::nullopt), now);
        });
        return id;
    }

    // Parses as typed text would be, with a fixed zone and now, so that neither day bounds nor
    // ages depend on the machine running the test.
    Ids search(const std::string& text, SearchStore::SearchScope scope = SearchStore::SearchScope::allAccounts(),
        std::int64_t limit = 200)
    {
        return ids(read([&](Connection& db) {
            return SearchStore::search(db, SearchQuery::parse(text, stockholm), scope, limit, now);
        }));
    }
};

TEST_F(SearchTest, FindsByWordsAndFiltersInOneMailboxOrAllAccounts)
{
    const std::int64_t me = addAccount("me@example.com");
    const std::int64_t other = addAccount("other@example.com");
    const std::int64_t inbox = addMailbox(me, "INBOX", MailboxRole::inbox);
    const std::int64_t otherInbox = addMailbox(other, "INBOX", MailboxRole::inbox);

    Message budget = message(me, 2);
    budget.subject = "Budget möte";
    Message otherBudget = message(other, 1);
    otherBudget.subject = "Budget plan";
    Message fromAnna = message(me, 3);
    fromAnna.fromAddr = "anna_100%@example.org";
    fromAnna.fromName = "Anna";
    // In a LIKE pattern _ stands for one character and % for any run, so anna_100%@example left
    // unescaped would match annax100x@example too.
    Message lookalike = message(me, 4);
    lookalike.fromAddr = "annax100x@example.org";
    lookalike.fromName = "Anna";
    Message toBo = message(me, 5);
    toBo.cc = {EmailAddress{std::nullopt, "bo@example.org"}};
    Message bccBo = message(me, 6);
    bccBo.bcc = {EmailAddress{std::nullopt, "bo@example.org"}};
    const std::int64_t a = indexed(budget, {inbox});
    const std::int64_t b = indexed(otherBudget, {otherInbox});
    const std::int64_t c = indexed(fromAnna, {inbox});
    const std::int64_t d = indexed(lookalike, {inbox});
    const std::int64_t e = indexed(toBo, {inbox});
    // Its id is not kept, because no search below may return it: to: looks at cc but not at bcc.
    indexed(bccBo, {inbox});

    EXPECT_EQ(search("budget"), (Ids{b, a}));
    EXPECT_EQ(search("budget", SearchStore::SearchScope::mailbox(inbox)), (Ids{a}));
    // The star goes to the last word alone. Here bud must be a whole word and is not; in the next
    // search it is a prefix of Budget, and mote finds möte because accents are folded.
    EXPECT_EQ(search("bud mote"), Ids{});
    EXPECT_EQ(search("mote bud"), (Ids{a}));
    // "anna"* also matches annax100x, so the look-alike ranks first.
    EXPECT_EQ(search("from:anna"), (Ids{d, c}));
    // With an at sign the address must hold the value, its % and _ meaning only themselves.
    EXPECT_EQ(search("from:anna_100%@example"), (Ids{c}));
    EXPECT_EQ(search("to:bo@example.org"), (Ids{e}));
    // Text without a word or filter must find nothing rather than list all mail. NEAR( AND does
    // hold words, but quoted they are plain text and not FTS5 operators.
    for (const char* nothing : {"", "   ", "!!!", "\" ( ) *", "subject:!!!", "NEAR( AND"}) {
        EXPECT_EQ(search(nothing), Ids{}) << nothing;
        EXPECT_EQ(search(nothing, SearchStore::SearchScope::mailbox(inbox)), Ids{}) << nothing;
    }
}

TEST_F(SearchTest, AttachmentAndDateFiltersAloneListNewestFirstWithDayBoundsInTheZone)
{
    const std::int64_t me = addAccount("me@example.com");
    const std::int64_t inbox = addMailbox(me, "INBOX", MailboxRole::inbox);
    // Midnight starting 1 May 2024 in Stockholm is 22:00 UTC the day before.
    const auto mayFirst = sys_days{2024y / April / 30} + hours{22};
    // Replaces the date message() gives with an exact one, since the bounds are tested to the
    // millisecond.
    const auto at = [&](system_clock::time_point date, bool attachments) {
        Message m = message(me, 0);
        m.date = date;
        m.hasAttachments = attachments;
        return add(m, {inbox});
    };
    const std::int64_t lastAprilMoment = at(mayFirst - milliseconds{1}, true);
    const std::int64_t firstMayMoment = at(mayFirst, true);
    const std::int64_t later = at(mayFirst + days{3}, false);

    EXPECT_EQ(search("has:attachment"), (Ids{firstMayMoment, lastAprilMoment}));
    // before: leaves out the day named and after: takes it in, so the two split the mail at
    // midnight without gap or overlap.
    EXPECT_EQ(search("before:2024-05-01"), (Ids{lastAprilMoment}));
    EXPECT_EQ(search("after:2024-05-01"), (Ids{later, firstMayMoment}));
    EXPECT_EQ(search("efter:2024-05-01 har:bilaga"), (Ids{firstMayMoment}));
    EXPECT_EQ(search("after:2024-05-01", SearchStore::SearchScope::allAccounts(), 1), (Ids{later}));
}

TEST_F(SearchTest, CopiesOfOneMessageAreListedOnceWithinTheLimit)
{
    const std::int64_t me = addAccount("me@example.com");
    const std::int64_t inbox = addMailbox(me, "INBOX", MailboxRole::inbox);
    const std::int64_t archive = addMailbox(me, "Archive", MailboxRole::archive);
    Message original = message(me, 1);
    original.subject = "Quarterly report";
    original.messageIdHeader = "<same@example.org>";
    // Keeps the subject, date and Message-ID header; the remote id and the mailbox are what
    // differ.
    Message copy = original;
    copy.remoteId = "copy";
    Message another = message(me, 2);
    another.subject = "Quarterly report draft";
    const std::int64_t first = indexed(original, {inbox});
    const std::int64_t second = indexed(copy, {archive});
    const std::int64_t third = indexed(another, {inbox});

    const Ids found = search("quarterly");
    ASSERT_EQ(found.size(), 2U);
    // Either copy may stand for the message, so the test does not fix which.
    EXPECT_TRUE(found[0] == first || found[0] == second);
    EXPECT_EQ(found[1], third);
    EXPECT_EQ(search("quarterly", SearchStore::SearchScope::allAccounts(), 1).size(), 1U);
    EXPECT_EQ(
        ids(read([&](Connection& db) { return SearchStore::search(db, "report draft", 200, now); })), (Ids{third}));

    // With the copies among the best `limit` matches, older ones fill the page.
    Ids older;
    for (const int hoursAgo : {30, 40}) {
        Message draft = message(me, hoursAgo);
        draft.subject = another.subject;
        older.push_back(indexed(draft, {inbox}));
    }
    // Five entries match: two copies, third and two older. Cutting at four entries before merging
    // the copies would leave three messages, so the search has to read on to fill the page.
    const Ids page = search("quarterly", SearchStore::SearchScope::allAccounts(), 4);
    ASSERT_EQ(page.size(), 4U);
    EXPECT_TRUE(page[0] == first || page[0] == second);
    EXPECT_EQ(Ids(page.begin() + 1, page.end()), (Ids{third, older[0], older[1]}));
}

}  // namespace
}  // namespace corvane
