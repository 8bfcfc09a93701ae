/*
 * Checks how Graph folders, categories and messages turn into the store's Mailbox and Message
 * values, and how Internet date-times are read and written. The inputs are built by hand and
 * passed straight to the mapping functions, with no server or store involved. Account id and
 * current time go in as arguments, so even the fallback date can be compared exactly. The helpers
 * ahead of the tests build folders and expected paths.
 */
#include "Providers/Graph/GraphMapping.h"

#include "Platform/InternetDateTime.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Roles = std::map<std::string, MailboxRole, std::less<>>;
using Ids = std::set<std::string, std::less<>>;

// The default parent, root, is an id that none of the test folders has, so the walk up the
// ancestors ends there.
GraphFolder folder(std::string id, std::string name, std::optional<std::string> parent = "root")
{
    return {std::move(id), std::move(name), std::move(parent), std::nullopt, std::nullopt};
}

std::vector<std::string> paths(const std::vector<Mailbox>& mailboxes)
{
    std::vector<std::string> result;
    for (const Mailbox& mailbox : mailboxes) {
        result.push_back(mailbox.path);
    }
    return result;
}

// Both ends are included: joinedChain(8, 10) gives 8/9/10.
std::string joinedChain(int first, int last)
{
    std::string path;
    for (int index = first; index <= last; ++index) {
        path += (path.empty() ? "" : "/") + std::to_string(index);
    }
    return path;
}

TEST(GraphMappingTest, folderPathsFollowTheAncestorsOfCustomFoldersOnly)
{
    // Sent Items lies under Projects but has a role, so its path ignores the parent. Orphan names
    // a parent that is not in the list and lands at the top. The id a occurs twice, and 2025 takes
    // its path from the first entry, Projects.
    const std::vector<GraphFolder> folders{folder("inbox", "Inbox"), folder("a", "Projects"),
        folder("b", "2025", "a"), folder("c", "Receipts", "inbox"), folder("d", "Orphan", "missing"),
        folder("sent", "Sent Items", "a"), folder("h", "Secret"), folder("e", "Under secret", "h"),
        folder("a", "Projects again", "root")};
    const Roles roles{{"inbox", MailboxRole::inbox}, {"sent", MailboxRole::sent}};

    const std::vector<Mailbox> mailboxes = GraphMapping::mailboxes(folders, roles, {"h"}, {}, 7);

    // The folder h is left out of the result, yet its name still appears in the path of its child.
    EXPECT_THAT(paths(mailboxes), ElementsAre("Inbox", "Projects", "Projects/2025", "Inbox/Receipts", "Orphan",
                                      "Sent Items", "Secret/Under secret", "Projects again"));
    EXPECT_EQ(mailboxes[0], Mailbox(std::nullopt, 7, "inbox", "Inbox", "Inbox", MailboxRole::inbox, false));
    EXPECT_EQ(mailboxes[2], Mailbox(std::nullopt, 7, "b", "2025", "Projects/2025", MailboxRole::custom, false));
    EXPECT_EQ(mailboxes[5].role, MailboxRole::sent);
    // The repeated id is not merged: both entries come out, in input order.
    EXPECT_EQ(mailboxes[7].remoteId, "a");
}

TEST(GraphMappingTest, aBrokenParentChainStopsAfterThirtyTwoAncestors)
{
    // Folder 1 is at the top and each later one lies under its predecessor, so folder 40 has 39
    // ancestors, more than the limit.
    std::vector<GraphFolder> chain;
    for (int index = 1; index <= 40; ++index) {
        chain.push_back(folder(std::to_string(index), std::to_string(index),
            index == 1 ? std::optional<std::string>("root") : std::to_string(index - 1)));
    }
    const std::vector<GraphFolder> cycle{folder("x", "X", "y"), folder("y", "Y", "x")};

    const std::vector<Mailbox> deep = GraphMapping::mailboxes(chain, {}, {}, {}, 1);
    const std::vector<Mailbox> looped = GraphMapping::mailboxes(cycle, {}, {}, {}, 1);

    // Folder 40 keeps its own name and 32 ancestors, 39 down to 8, which makes 33 parts. The
    // topmost names are the ones cut off.
    EXPECT_EQ(deep.back().path, joinedChain(8, 40));
    std::string expected = "X";
    // Builds the same 33 parts for the cycle by putting Y and X in front in turn. The last round,
    // index 31, adds an X, so the path starts and ends with X.
    for (int index = 0; index < 32; ++index) {
        expected = std::string(index % 2 == 0 ? "Y" : "X") + "/" + expected;
    }
    EXPECT_EQ(looped[0].path, expected);
}

TEST(GraphMappingTest, categoriesBecomeLabelsUnderCategoriesAfterTheFolders)
{
    const std::vector<Mailbox> mailboxes = GraphMapping::mailboxes(
        {folder("f", "F")}, {}, {}, {{"Red/Blue", "preset0"}, {"VIP", std::nullopt}}, 3);

    // One folder and two categories give exactly three entries, so Categories is only a path
    // prefix and gets no mailbox of its own.
    ASSERT_EQ(mailboxes.size(), 3u);
    // The slash in the name is kept as it is, so the path looks nested although Red/Blue is a
    // single label.
    EXPECT_EQ(mailboxes[1],
        Mailbox(std::nullopt, 3, "category:Red/Blue", "Red/Blue", "Categories/Red/Blue", MailboxRole::custom, true));
    EXPECT_EQ(mailboxes[2].remoteId, "category:VIP");
    EXPECT_THAT(GraphMapping::mailboxes({}, {}, {}, {}, 3), IsEmpty());
}

TEST(GraphMappingTest, mapsAMessageFieldByField)
{
    GraphMessage graph;
    graph.id = "m1";
    // The line break and space in front must be trimmed, leaving <a@b>.
    graph.internetMessageId = "\r\n <a@b>";
    // A name that only repeats the address counts as no name.
    graph.from = GraphRecipient{{"bo@example.com", "bo@example.com"}};
    graph.toRecipients = {{{"Cy", "cy@example.com"}}, {{"Nobody", ""}}, {{"Dee", std::nullopt}}, {{"", "ed@example.com"}}};
    graph.receivedDateTime = "2025-03-01T08:00:00.1234567Z";
    graph.sentDateTime = "2025-02-01T08:00:00Z";
    graph.isRead = false;
    graph.flag = GraphFlag{"flagged"};
    graph.hasAttachments = true;
    graph.bodyPreview = "Hello";
    // One hour after the epoch is far from the message's own dates, so a wrong fall back to the
    // current time would show.
    const auto now = std::chrono::system_clock::time_point(1h);

    const Message message = GraphMapping::message(graph, 4, now);

    EXPECT_EQ(message.accountId, 4);
    EXPECT_EQ(message.remoteId, "m1");
    EXPECT_EQ(message.messageIdHeader, "<a@b>");
    EXPECT_EQ(message.subject, "");
    EXPECT_EQ(message.fromName, std::nullopt);
    EXPECT_EQ(message.fromAddr, "bo@example.com");
    EXPECT_THAT(message.to, ElementsAre(EmailAddress{"Cy", "cy@example.com"}, EmailAddress{std::nullopt, "ed@example.com"}));
    EXPECT_THAT(message.cc, IsEmpty());
    // The received time wins over the sent one and keeps its fraction: .1234567 seconds are
    // 123456700 nanoseconds.
    EXPECT_EQ(message.date, *InternetDateTime::parse("2025-03-01T08:00:00Z") + 123456700ns);
    EXPECT_EQ(message.snippet, "Hello");
    EXPECT_FALSE(message.isSeen);
    EXPECT_TRUE(message.isFlagged);
    EXPECT_TRUE(message.hasAttachments);
    EXPECT_FALSE(message.isDraft);
    EXPECT_EQ(message.threadId, std::nullopt);
    EXPECT_EQ(message.bodyState, BodyState::none);
}

TEST(GraphMappingTest, absentFieldsTakeTheirDefaults)
{
    struct Case {
        const char* name;
        std::optional<std::string> received;
        std::optional<std::string> sent;
        std::optional<std::string> flagStatus;
        bool dated;  // else the mapping's current time
        bool flagged;
    };
    const auto now = std::chrono::system_clock::time_point(1h);
    const auto march = *InternetDateTime::parse("2025-03-01T08:00:00Z");
    // The first row's 09:00 at +01:00 is 08:00 UTC, the same instant as march. Sent time stands in
    // only when received time is absent: an unreadable one leads straight to the current time. The
    // flag status must match in case, so Flagged does not count.
    const Case cases[] = {
        {"received time without fraction", "2025-03-01T09:00:00+01:00", std::nullopt, "notFlagged", true, false},
        {"sent time alone", std::nullopt, "2025-03-01T08:00:00Z", "Flagged", true, false},
        {"unreadable received time, valid sent time", "yesterday", "2025-03-01T08:00:00Z", std::nullopt, false, false},
        {"no time at all", std::nullopt, std::nullopt, "flagged", false, true},
    };
    for (const Case& entry : cases) {
        GraphMessage graph;
        graph.id = "m";
        graph.receivedDateTime = entry.received;
        graph.sentDateTime = entry.sent;
        if (entry.flagStatus) {
            graph.flag = GraphFlag{entry.flagStatus};
        }
        const Message message = GraphMapping::message(graph, 1, now);
        EXPECT_EQ(message.date, entry.dated ? march : now) << entry.name;
        EXPECT_EQ(message.isFlagged, entry.flagged) << entry.name;
        // Without isRead a message counts as seen, so missing data does not make it look unread.
        EXPECT_TRUE(message.isSeen) << entry.name;
        EXPECT_EQ(message.fromAddr, "") << entry.name;
    }
}

TEST(GraphMappingTest, aMessageBelongsToItsFolderAndItsCategories)
{
    GraphMessage graph;
    graph.id = "m";
    EXPECT_THAT(GraphMapping::mailboxRemoteIds(graph), IsEmpty());

    graph.parentFolderId = "f1";
    graph.categories = {{"Red", "VIP", "Red"}};
    // Folder first, then the categories in their given order. The second Red stays, so a caller
    // that needs distinct ids has to remove repeats.
    EXPECT_THAT(GraphMapping::mailboxRemoteIds(graph), ElementsAre("f1", "category:Red", "category:VIP", "category:Red"));

    // An empty folder id is still a value and is passed on, unlike the absent one at the start,
    // which gives no entry.
    graph.parentFolderId = "";
    graph.categories.reset();
    EXPECT_THAT(GraphMapping::mailboxRemoteIds(graph), ElementsAre(""));
}

TEST(InternetDateTimeTest, readsAndWritesTheInternetForm)
{
    const auto march = std::chrono::sys_days(std::chrono::year(2025) / 3 / 1) + 8h;
    EXPECT_EQ(InternetDateTime::format(march + 999ms), "2025-03-01T08:00:00Z");
    // Fractions are dropped towards the past. Half a second before the epoch must stay in 1969,
    // whereas cutting towards zero would give 1970-01-01T00:00:00Z.
    EXPECT_EQ(InternetDateTime::format(std::chrono::sys_days(std::chrono::year(1969) / 12 / 31) + 23h + 59min + 59s + 500ms),
        "1969-12-31T23:59:59Z");
    EXPECT_EQ(InternetDateTime::parse("2025-03-01T09:30:00+01:30"), march);
    // A negative offset is added to reach UTC: 06:00 at -02:00 is 08:00.
    EXPECT_EQ(InternetDateTime::parse("2025-03-01T06:00:00.5-02:00"), march + 500ms);
    // In turn: a day that does not exist, hour 24, a space for the T, no zone, a point without
    // digits, an offset without colon and trailing text. The last is well formed but refused as
    // well, so callers must expect no value for very distant years.
    for (const char* bad : {"2025-02-30T08:00:00Z", "2025-03-01T24:00:00Z", "2025-03-01 08:00:00Z", "2025-03-01T08:00:00",
             "2025-03-01T08:00:00.Z", "2025-03-01T08:00:00+0100", "2025-03-01T08:00:00Zjunk", "9999-12-31T23:59:59Z"}) {
        EXPECT_EQ(InternetDateTime::parse(bad), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace corvane
