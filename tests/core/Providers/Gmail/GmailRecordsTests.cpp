/*
 * Feeds literal JSON and header strings to the Gmail record readers and to three pure helpers, and
 * compares the values that come out, with no server involved. Reading runs from answer text
 * through readGmailRecord to a typed record, or to an empty result when the text does not fit the
 * type. The tests fix the line between the two: optional members may be absent or null, while a
 * missing required member or a wrong type rejects the whole answer. The helper tests cover the
 * failure reason, the retry wait and the search query built from a message ID.
 */
#include "Providers/Gmail/GmailAPI.h"
#include "Providers/Gmail/GmailRecords.h"
#include "Providers/Gmail/GmailSearch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

TEST(GmailRecordsTest, readsAMessageWithItsTextIdsAndNestedParts)
{
    // The size is written as 2048.0 on purpose: a float without a fraction still reads as the
    // integer 2048, while 1.5 fails in a later test. The unknown member must be skipped rather
    // than fail the read.
    const auto message = readGmailRecord<GmailMessage>(R"({
        "id": "m1", "threadId": "t1", "labelIds": ["INBOX", "UNREAD"], "snippet": "Hi &amp; bye",
        "historyId": "000123", "internalDate": "1751356800000", "sizeEstimate": 2048.0, "unknown": {"a": 1},
        "payload": {"partId": "", "mimeType": "multipart/mixed", "headers": [{"name": "Subject", "value": "x"}],
            "parts": [{"partId": "0", "mimeType": "multipart/alternative", "parts": [
                {"partId": "0.0", "mimeType": "text/plain", "body": {"size": 2, "data": "SGk"}},
                {"partId": "0.1", "mimeType": "text/html", "body": {"size": 9, "attachmentId": "A1"}, "parts": []}]}]}})");

    ASSERT_TRUE(message);
    EXPECT_EQ(message->historyId, "000123");
    EXPECT_EQ(message->internalDate, "1751356800000");
    EXPECT_EQ(message->sizeEstimate, 2048);
    EXPECT_THAT(*message->labelIds, ElementsAre("INBOX", "UNREAD"));
    const GmailPart& html = message->payload->parts->at(0).parts->at(1);
    EXPECT_EQ(html.partId, "0.1");
    // This body has an attachment id and a size but no data, so data must stay absent instead of
    // becoming an empty string.
    EXPECT_EQ(html.body, (GmailBody{"A1", 9, std::nullopt}));
    // An empty list and a missing one stay distinct: part 0.1 has "parts": [] and gets an engaged,
    // empty list, while part 0.0 has no such member and gets nullopt.
    ASSERT_TRUE(html.parts);
    EXPECT_TRUE(html.parts->empty());
    EXPECT_EQ(message->payload->parts->at(0).parts->at(0).parts, std::nullopt);
}

// A hostile answer's flood of header entries is cut at the limit in every part as it is read;
// other lists, and a member that merely holds the name "headers" elsewhere, keep every element.
TEST(GmailRecordsTest, keepsTheFirstHeaderEntriesOfEachPartUpToTheLimit)
{
    // Three times the limit makes a cut visible. Subject takes index 0 and each pad entry carries
    // its own index as value, so the last entry kept must hold mostHeaderEntries - 1. The labels
    // grow to the same length to show that they are not cut.
    const std::size_t flood = GmailPart::mostHeaderEntries * 3;
    nlohmann::json headers = nlohmann::json::array({{{"name", "Subject"}, {"value", "kept"}}});
    nlohmann::json labels = nlohmann::json::array({"INBOX"});
    for (std::size_t index = 1; index < flood; ++index) {
        headers.push_back({{"name", "X-Pad"}, {"value", std::to_string(index)}});
        labels.push_back("Label_" + std::to_string(index));
    }
    // The extra braces around the inner part make a one-element array of parts. Its body holds a
    // member named "headers" that is a plain number, which must neither fail the read nor be taken
    // for a header list.
    const nlohmann::json answer{{"id", "m1"}, {"threadId", "t1"}, {"labelIds", labels},
        {"payload",
            {{"headers", headers},
                {"parts", {{{"partId", "0"}, {"headers", headers}, {"body", {{"headers", 1}}}}}}}}};

    const auto message = readGmailRecord<GmailMessage>(answer.dump());

    ASSERT_TRUE(message && message->payload && message->payload->parts);
    EXPECT_EQ(message->labelIds->size(), flood);
    // Both levels are checked because the limit counts per part: the nested part still gets its
    // full share after the outer one has used its own.
    for (const GmailPart* part : {&*message->payload, &message->payload->parts->front()}) {
        ASSERT_TRUE(part->headers);
        ASSERT_EQ(part->headers->size(), GmailPart::mostHeaderEntries);
        EXPECT_EQ(part->header("subject"), "kept");
        EXPECT_EQ(part->headers->back().value, std::to_string(GmailPart::mostHeaderEntries - 1));
    }
}

TEST(GmailRecordsTest, absentAndNullOptionalsReadAsAbsent)
{
    const auto message = readGmailRecord<GmailMessage>(R"({"id": "m1", "threadId": "t1", "snippet": null})");
    const auto label = readGmailRecord<GmailLabel>(R"({"id": "Label_1", "name": "Work"})");
    // An empty object is a complete message list, since both of its members are optional. A
    // history page needs at least its history id.
    const auto list = readGmailRecord<GmailMessageList>("{}");
    const auto page = readGmailRecord<GmailHistoryPage>(R"({"historyId": "9"})");

    ASSERT_TRUE(message && label && list && page);
    // Comparing whole records also covers the members not named here: they keep their defaults, so
    // a null snippet must equal one that was never sent.
    EXPECT_EQ(*message, (GmailMessage{"m1", "t1"}));
    EXPECT_EQ(*label, (GmailLabel{"Label_1", "Work"}));
    EXPECT_EQ(list->messages, std::nullopt);
    EXPECT_EQ(list->nextPageToken, std::nullopt);
    EXPECT_EQ(page->history, std::nullopt);
}

TEST(GmailRecordsTest, aMissingOrMistypedMemberFailsTheWholeAnswer)
{
    // A row keeps only whether the read succeeded, so answers of different record types fit in one
    // table.
    struct Case {
        const char* name;
        bool readable;
    };
    const auto message = [](const char* json) { return readGmailRecord<GmailMessage>(json).has_value(); };
    // Ids and dates travel as text, so a bare number in their place is refused.
    // 9223372036854775808 is one more than the largest signed 64-bit value and must fail rather
    // than wrap. The header without a value sits two part levels down and still rejects the whole
    // message.
    const std::vector<Case> cases{
        {"history id as a number", message(R"({"id": "m", "threadId": "t", "historyId": 123})")},
        {"internal date as a number", message(R"({"id": "m", "threadId": "t", "internalDate": 1751356800000})")},
        {"snippet of another type", message(R"({"id": "m", "threadId": "t", "snippet": 5})")},
        {"size with a fraction", message(R"({"id": "m", "threadId": "t", "sizeEstimate": 1.5})")},
        {"size beyond 64 bits", message(R"({"id": "m", "threadId": "t", "sizeEstimate": 9223372036854775808})")},
        {"no thread id", message(R"({"id": "m"})")},
        {"a null id", message(R"({"id": null, "threadId": "t"})")},
        {"a bad header deep down", message(R"({"id": "m", "threadId": "t", "payload": {"parts": [{"parts": [
             {"headers": [{"name": "X"}]}]}]}})")},
        {"a label without a name", readGmailRecord<GmailLabel>(R"({"id": "Label_1"})").has_value()},
        {"a page without its history id", readGmailRecord<GmailHistoryPage>(R"({"history": []})").has_value()},
        {"a list whose messages is an object",
            readGmailRecord<GmailMessageList>(R"({"messages": {"id": "m"}})").has_value()},
        {"a draft without an id", readGmailRecord<GmailDraftRef>(R"({"message": {"id": "m"}})").has_value()},
        {"an array", readGmailRecord<GmailProfile>("[]").has_value()},
        {"not JSON", readGmailRecord<GmailProfile>("<html>").has_value()},
        {"nothing", readGmailRecord<GmailProfile>("").has_value()},
    };
    for (const Case& row : cases) {
        EXPECT_FALSE(row.readable) << row.name;
    }
}

TEST(GmailRecordsTest, findsTheFirstHeaderOfANameInAnyLetterCase)
{
    const GmailPart part{std::nullopt, std::nullopt, std::nullopt,
        std::vector<GmailHeader>{
            {"Content-TYPE", "text/plain"}, {"Content-Type", "text/html"}, {"X-Content-Type", "x"}}};

    // Two entries match when case is ignored, and the earlier one wins. Names are compared whole,
    // so "Content" finds nothing.
    EXPECT_EQ(part.header("content-type"), "text/plain");
    EXPECT_EQ(part.header("Content"), std::nullopt);
    // A part without a header list answers nullopt, so callers need not check for the list first.
    EXPECT_EQ(GmailPart{}.header("Content-Type"), std::nullopt);
}

TEST(GmailRecordsTest, readsTheReasonOfAFailedAnswer)
{
    struct Case {
        const char* body;
        std::optional<std::string> reason;
    };
    // The first entry of errors supplies the reason. If the list is empty or that entry has no
    // reason, the status is used, and with neither the result is nullopt. Bodies that are not JSON
    // must give nullopt as well instead of throwing.
    const std::vector<Case> cases{
        {R"({"error": {"errors": [{"reason": "userRateLimitExceeded"}, {"reason": "other"}], "status": "X"}})",
            "userRateLimitExceeded"},
        {R"({"error": {"errors": [], "status": "RESOURCE_EXHAUSTED"}})", "RESOURCE_EXHAUSTED"},
        {R"({"error": {"errors": [{"domain": "global"}], "status": "PERMISSION_DENIED"}})", "PERMISSION_DENIED"},
        {R"({"error": {"code": 500}})", std::nullopt},
        {R"({"error": {"errors": "x"}})", std::nullopt},
        {R"({"message": "no error object"})", std::nullopt},
        {"<html>Error 404</html>", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(GmailAPI::reason(row.body), row.reason) << row.body;
    }
}

TEST(GmailRecordsTest, backsOffFromHalfASecondDoublingToSixteen)
{
    // The wait is 500 ms times two to the power of attempt, counted from 0: attempt 3 gives 4 s
    // and attempt 5 reaches the 16 s ceiling. Attempt 100 checks that the doubling cannot
    // overflow, and a negative attempt means no wait.
    const std::vector<std::pair<int, Clock::Duration>> cases{
        {-1, 0s}, {0, 500ms}, {1, 1s}, {2, 2s}, {3, 4s}, {4, 8s}, {5, 16s}, {6, 16s}, {100, 16s}};
    for (const auto& [attempt, wait] : cases) {
        EXPECT_EQ(GmailAPI::backoff(attempt), wait) << attempt;
    }
}

TEST(GmailRecordsTest, searchesOnlyForPlainMessageIds)
{
    // The id becomes part of a search expression, so a space or quote could end the term and let
    // the rest act as further search words. Such ids are refused whole, not escaped. Surrounding
    // angle brackets are stripped, even doubled ones, and there must be exactly one @ with text on
    // both sides. Letters outside ASCII pass, but the no-break space U+00A0 counts as a space.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"<a+b@example.com>", "rfc822msgid:a+b@example.com"},
        {"CAF=x_Y.1@mail.gmail.com", "rfc822msgid:CAF=x_Y.1@mail.gmail.com"},
        {"<<r\u00e4ksm\u00f6rg\u00e5s@example.se>>", "rfc822msgid:r\u00e4ksm\u00f6rg\u00e5s@example.se"},
        {"<a b@example.com>", std::nullopt},
        {"<a@example.com> OR in:anywhere", std::nullopt},
        {"<\"a b\"@example.com>", std::nullopt},
        {"<it's@example.com>", std::nullopt},
        {"<(a)@example.com>", std::nullopt},
        {"<a@b@example.com>", std::nullopt},
        {"<@example.com>", std::nullopt},
        {"<a@>", std::nullopt},
        {"<no-at-sign>", std::nullopt},
        {"<a\u00a0b@example.com>", std::nullopt},
        {"<a\tb@example.com>", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [header, query] : cases) {
        EXPECT_EQ(GmailSearch::rfc822MessageId(header), query) << header;
    }
}

}  // namespace
}  // namespace corvane
