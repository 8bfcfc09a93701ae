/*
 * Checks both directions of the Graph JSON without a server: readGraphRecord turns answer text
 * into typed records or an empty result, and GraphRequestBodies builds the JSON to be sent. The
 * reading cases pin how absent, null and wrongly typed members are treated. The building cases
 * compare whole JSON values, so a surplus member fails just as a missing one does. The two
 * table-driven tests print a row's name on a mismatch, and no state passes from one test to
 * another.
 */
#include "Providers/Graph/GraphRecords.h"
#include "Providers/Graph/GraphRequestBodies.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using ::testing::ElementsAre;

TEST(GraphRecordsTest, readsADeltaPageWithAFullEntryAndRemovedOnes)
{
    const auto page = readGraphRecord<GraphDeltaPage>(R"({
        "@odata.context": "x", "@odata.deltaLink": "https://graph.microsoft.com/v1.0/me/d?$deltatoken=1",
        "value": [
            {"@odata.type": "#microsoft.graph.message", "id": "m1", "subject": null, "isRead": false,
             "from": {"emailAddress": {"name": "Bo", "address": "bo@example.com"}},
             "toRecipients": [{"emailAddress": {"address": "anna@example.com"}}],
             "flag": {"flagStatus": "flagged"}, "categories": ["Red", "Blue"], "parentFolderId": "f1",
             "receivedDateTime": "2025-03-01T08:00:00Z"},
            {"id": "m2", "@removed": {"reason": "deleted"}},
            {"id": "m3", "@removed": {}}]})");

    ASSERT_TRUE(page);
    EXPECT_EQ(page->nextLink, std::nullopt);
    EXPECT_EQ(page->deltaLink, "https://graph.microsoft.com/v1.0/me/d?$deltatoken=1");
    ASSERT_EQ(page->messages.size(), 3u);
    const GraphMessage& first = page->messages[0];
    // A JSON null reads like an absent member: the optional stays empty and the page is still
    // readable.
    EXPECT_EQ(first.subject, std::nullopt);
    EXPECT_EQ(first.isRead, false);
    EXPECT_EQ(first.from, (GraphRecipient{{"Bo", "bo@example.com"}}));
    EXPECT_THAT(*first.toRecipients, ElementsAre(GraphRecipient{{std::nullopt, "anna@example.com"}}));
    EXPECT_EQ(first.flag, GraphFlag{"flagged"});
    EXPECT_THAT(*first.categories, ElementsAre("Red", "Blue"));
    EXPECT_EQ(first.removed, std::nullopt);
    // The record is compared as a whole, so a removed entry must bring nothing beyond its id and
    // the removal.
    GraphMessage removed;
    removed.id = "m2";
    removed.removed = GraphMessage::Removed{"deleted"};
    EXPECT_EQ(page->messages[1], removed);
    // An empty @removed object is still a removal, only without a reason. Read as no removal, m3
    // would pass for a live message with nothing but an id.
    EXPECT_EQ(page->messages[2].removed, GraphMessage::Removed{});
}

TEST(GraphRecordsTest, whatMakesAnAnswerUnreadable)
{
    struct Case {
        const char* name;
        bool readable;
        std::optional<bool> (*read)(std::string_view);
        const char* body;
    };
    // The return type is spelled out because has_value() gives bool, and a lambda returning bool
    // would not convert to the function pointer in Case. That pointer lets one table hold readers
    // for different record types.
    const auto delta = [](std::string_view body) -> std::optional<bool> {
        return readGraphRecord<GraphDeltaPage>(body).has_value();
    };
    const auto folders = [](std::string_view body) -> std::optional<bool> {
        return readGraphRecord<GraphListPage<GraphFolder>>(body).has_value();
    };
    // One bad entry costs the whole page: the entry with id "a" is fine, but the one beside it
    // with only a subject leaves no page at all. A required member such as displayName may be
    // neither absent nor null. An optional one may be, yet must have the right type when given:
    // isRead as "yes" fails.
    const Case cases[] = {
        {"delta page without value", false, delta, R"({"@odata.deltaLink": "https://x/"})"},
        {"empty delta page with a delta link", true, delta, R"({"value": [], "@odata.deltaLink": "https://x/"})"},
        {"a message without id", false, delta, R"({"value": [{"id": "a"}, {"subject": "b"}]})"},
        {"an id of another type", false, delta, R"({"value": [{"id": 7}]})"},
        {"an optional of another type", false, delta, R"({"value": [{"id": "a", "isRead": "yes"}]})"},
        {"a folder without displayName", false, folders, R"({"value": [{"id": "f1", "displayName": "A"}, {"id": "f2"}]})"},
        {"a folder with a null displayName", false, folders, R"({"value": [{"id": "f1", "displayName": null}]})"},
        {"folders with counts and flags", true, folders,
            R"({"value": [{"id": "f1", "displayName": "A", "childFolderCount": 2, "isHidden": false}]})"},
        {"not JSON", false, delta, "<html>"},
        {"empty", false, delta, ""},
    };
    for (const Case& entry : cases) {
        EXPECT_EQ(entry.read(entry.body), entry.readable) << entry.name;
    }
}

TEST(GraphRecordsTest, primaryAddressFallsBackToThePrincipalName)
{
    const auto user = [](const char* body) { return readGraphRecord<GraphUser>(body)->primaryAddress(); };

    // The mail address comes back as given, capitals and trailing space included.
    EXPECT_EQ(user(R"({"mail": "Anna@Example.com ", "userPrincipalName": "upn@x"})"), "Anna@Example.com ");
    EXPECT_EQ(user(R"({"mail": "", "userPrincipalName": "upn@x"})"), "upn@x");
    EXPECT_EQ(user(R"({"mail": null})"), std::nullopt);
    // An empty mail falls through to the principal name, but an empty principal name is returned
    // as it is, unlike the empty optional when there is neither.
    EXPECT_EQ(user(R"({"mail": null, "userPrincipalName": ""})"), "");
}

TEST(GraphRecordsTest, bodiesHoldOnlyWhatIsGiven)
{
    const EmailAddress bo{std::nullopt, "bo@example.com"};
    const EmailAddress cy{"Cy", "cy@example.com"};
    struct Case {
        const char* name;
        json body;
        json expected;
    };
    // Half a second past 08:00:00, so the deferred send row shows the fraction being dropped: its
    // expected text is 2025-03-01T08:00:00Z.
    const auto at = std::chrono::sys_days(std::chrono::year(2025) / 3 / 1) + 8h + 500ms;
    // nlohmann/json takes a braced list as an object when each element is a pair starting with a
    // string, otherwise as an array; hence the extra braces around a single recipient. Empty
    // values are spelled json::object() and json::array() because bare braces would give null.
    // Empty recipient lists are written as empty arrays, while a missing sender, name or content
    // id leaves its key out.
    const Case cases[] = {
        {"read change", GraphRequestBodies::readAndFlag(true, std::nullopt), {{"isRead", true}}},
        {"flag change", GraphRequestBodies::readAndFlag(std::nullopt, false), {{"flag", {{"flagStatus", "notFlagged"}}}}},
        {"nothing", GraphRequestBodies::readAndFlag(std::nullopt, std::nullopt), json::object()},
        {"recipient without name", GraphRequestBodies::recipient(bo), {{"emailAddress", {{"address", "bo@example.com"}}}}},
        {"draft without cc or sender",
            GraphRequestBodies::draftContent("Hi", "<p>x</p>", true, {cy}, {}, {bo}, std::nullopt),
            {{"subject", "Hi"}, {"body", {{"contentType", "html"}, {"content", "<p>x</p>"}}},
                {"toRecipients", {{{"emailAddress", {{"name", "Cy"}, {"address", "cy@example.com"}}}}}},
                {"ccRecipients", json::array()}, {"bccRecipients", {{{"emailAddress", {{"address", "bo@example.com"}}}}}}}},
        {"plain draft with sender", GraphRequestBodies::draftContent("", "x", false, {}, {}, {}, bo),
            {{"subject", ""}, {"body", {{"contentType", "text"}, {"content", "x"}}}, {"toRecipients", json::array()},
                {"ccRecipients", json::array()}, {"bccRecipients", json::array()},
                {"from", {{"emailAddress", {{"address", "bo@example.com"}}}}}}},
        {"deferred new message", GraphRequestBodies::deferredSend(at),
            {{"subject", ""},
                {"singleValueExtendedProperties", {{{"id", "SystemTime 0x3FEF"}, {"value", "2025-03-01T08:00:00Z"}}}}}},
        {"file without content id", GraphRequestBodies::fileAttachment("a.pdf", "application/pdf", "AAE=", false, std::nullopt),
            {{"@odata.type", "#microsoft.graph.fileAttachment"}, {"name", "a.pdf"}, {"contentType", "application/pdf"},
                {"contentBytes", "AAE="}, {"isInline", false}}},
        {"upload item without content id", GraphRequestBodies::uploadSession("b.bin", 3000001, false, std::nullopt),
            {{"AttachmentItem", {{"attachmentType", "file"}, {"name", "b.bin"}, {"size", 3000001}, {"isInline", false}}}}},
        {"inline upload item", GraphRequestBodies::uploadSession("logo.png", 9, true, "logo"),
            {{"AttachmentItem",
                {{"attachmentType", "file"}, {"name", "logo.png"}, {"size", 9}, {"isInline", true}, {"contentId", "logo"}}}}},
    };
    for (const Case& entry : cases) {
        EXPECT_EQ(entry.body, entry.expected) << entry.name;
    }
}

}  // namespace
}  // namespace corvane
