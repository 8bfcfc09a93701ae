/*
 * Checks how Gmail's labels, label ids, messages and date headers turn into the app's mailboxes,
 * messages and time points. The two builders make API values with just the fields a test needs,
 * and the mapping functions are called directly, with no server or store. The time of mapping is
 * passed in as a fixed value, so results do not depend on the real clock. Where many inputs share
 * one rule, a table of cases is looped over and the failing row's input is printed.
 */
#include "Providers/Gmail/GmailMapping.h"

#include "Coding/StoredForms.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using TimePoint = std::chrono::system_clock::time_point;

// 1 Mar 2025 09:15:30 UTC, months away from the other constant, so a date that fell back to the
// mapping time cannot pass for one that was read from the message.
const TimePoint mappedAt{1'740'820'530s};
// Tue, 1 Jul 2025 08:00:00 UTC.
const TimePoint firstOfJuly{1'751'356'800s};

// Without further arguments this is a user label with no visibility set; the system labels below
// pass their type, or nullopt for a label whose type is absent.
GmailLabel label(std::string id, std::string name, std::optional<std::string> type = "user",
    std::optional<std::string> visibility = std::nullopt)
{
    return {std::move(id), std::move(name), std::move(type), std::move(visibility), std::nullopt};
}

// Headers live on the payload, so the payload must be created before they are set. The internal
// date stays unset, which leaves the date to the Date header or the fallback.
GmailMessage withHeaders(std::vector<GmailHeader> headers, std::vector<std::string> labelIds = {})
{
    GmailMessage message{"m1", "t1"};
    message.labelIds = std::move(labelIds);
    message.payload = GmailPart{};
    message.payload->headers = std::move(headers);
    return message;
}

// Nine labels give five mailboxes in their given order, plus All Mail. UNREAD, CATEGORY_SOCIAL and
// IMPORTANT make no mailbox, and Label_2 is dropped for its labelHide. TRASH gets its role
// although its type is absent, so the role comes from the id.
TEST(GmailMappingTest, makesRoleMailboxesVisibleUserLabelsAndAllMailLast)
{
    const std::vector<Mailbox> mailboxes = GmailMapping::mailboxes(
        {label("INBOX", "INBOX", "system"), label("UNREAD", "UNREAD", "system"),
            label("CATEGORY_SOCIAL", "CATEGORY_SOCIAL", "system"), label("Label_1", "Projects/2025"),
            label("Label_2", "Hidden", "user", "labelHide"), label("IMPORTANT", "IMPORTANT", std::nullopt),
            label("TRASH", "TRASH", std::nullopt), label("Label_3", "Trailing/"), label("Label_4", "/")},
        7);

    ASSERT_EQ(mailboxes.size(), 6u);
    EXPECT_EQ(mailboxes[0], Mailbox(std::nullopt, 7, "INBOX", "INBOX", "INBOX", MailboxRole::inbox, false));
    // The display name is the last segment of the path, while the full label name is kept beside
    // it.
    EXPECT_EQ(mailboxes[1], Mailbox(std::nullopt, 7, "Label_1", "2025", "Projects/2025", MailboxRole::custom, true));
    EXPECT_EQ(mailboxes[2], Mailbox(std::nullopt, 7, "TRASH", "TRASH", "TRASH", MailboxRole::trash, false));
    // An empty last segment is passed over, so "Trailing/" shows as "Trailing". A name of nothing
    // but "/" has no segment to show and stays whole.
    EXPECT_EQ(mailboxes[3], Mailbox(std::nullopt, 7, "Label_3", "Trailing", "Trailing/", MailboxRole::custom, true));
    EXPECT_EQ(mailboxes[4], Mailbox(std::nullopt, 7, "Label_4", "/", "/", MailboxRole::custom, true));
    EXPECT_EQ(mailboxes[5], Mailbox(std::nullopt, 7, "ALL", "All Mail", "All Mail", MailboxRole::archive, false));
    // All Mail does not come from a label, so it is there even when the list is empty.
    EXPECT_EQ(GmailMapping::mailboxes({}, 7), std::vector<Mailbox>{mailboxes[5]});
}

TEST(GmailMappingTest, placesAMessageInItsKnownLabelsAndAllMailOutsideSpamAndTrash)
{
    const std::set<std::string, std::less<>> known{"INBOX", "Label_1", "ALL"};
    struct Case {
        std::vector<std::string> labelIds;
        std::vector<std::string> remoteIds;
    };
    // Known ids keep their order and their duplicates, unknown ones such as Label_9 are dropped,
    // and ALL comes last. TRASH and SPAM are not in the known set, yet they still keep ALL out:
    // TRASH with Label_1 gives Label_1 alone, and SPAM gives nothing.
    const std::vector<Case> cases{
        {{"UNREAD", "INBOX", "Label_1"}, {"INBOX", "Label_1", "ALL"}},
        {{"INBOX", "INBOX"}, {"INBOX", "INBOX", "ALL"}},
        {{"TRASH", "Label_1"}, {"Label_1"}},
        {{"SPAM"}, {}},
        {{"CATEGORY_UPDATES", "Label_9"}, {"ALL"}},
        {{}, {"ALL"}},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(GmailMapping::mailboxRemoteIds(row.labelIds, known), row.remoteIds)
            << ::testing::PrintToString(row.labelIds);
    }
    // The known set filters labels but not ALL, which is added even when the set is empty.
    EXPECT_EQ(GmailMapping::mailboxRemoteIds({"INBOX"}, {}), std::vector<std::string>{"ALL"});
}

TEST(GmailMappingTest, mapsTheHeadersFlagsAndSnippetOfAMessage)
{
    // Header names are matched without regard to case and the first of a repeated header wins:
    // "message-id" is used and the later "Message-ID" is ignored.
    GmailMessage gmail = withHeaders(
        {{"message-id", "\r\n <a@x> (Outlook)"}, {"In-Reply-To", "\t<q@x> "}, {"References", " <p@x>\r\n <q@x> "},
            {"Subject", "=?UTF-8?Q?R=C3=A4kning?="}, {"From", "\"Ek, Bo\" <bo@example.com>, other@example.com"},
            {"To", "anna@example.com, Carl <carl@example.com>"}, {"Cc", "nobody"}, {"Reply-To", "r@example.com"},
            {"List-Unsubscribe", " <https://u.example/x> "}, {"List-Unsubscribe-Post", "List-Unsubscribe=One-Click"},
            {"Message-ID", "<second@x>"}},
        {"UNREAD", "STARRED", "CATEGORY_PROMOTIONS", "INBOX"});
    gmail.snippet = "Tom &amp; Jerry &#39;s";
    gmail.sizeEstimate = 4096;
    gmail.internalDate = "1751356800250";

    const Message message = GmailMapping::message(gmail, 7, mappedAt);

    EXPECT_EQ(message.id, std::nullopt);
    EXPECT_EQ(message.accountId, 7);
    EXPECT_EQ(message.remoteId, "m1");
    EXPECT_EQ(message.threadId, std::nullopt);
    // Only the bracketed id is kept; the line fold before it and the comment after it go.
    EXPECT_EQ(message.messageIdHeader, "<a@x>");
    EXPECT_EQ(message.inReplyTo, "<q@x>");
    // Ids split over folded lines are joined by one space.
    EXPECT_EQ(message.references, "<p@x> <q@x>");
    EXPECT_EQ(message.subject, "R\u00e4kning");
    // The comma inside the quotes belongs to the name and does not end the address. Of the two
    // senders, only the first is used.
    EXPECT_EQ(message.fromName, "Ek, Bo");
    EXPECT_EQ(message.fromAddr, "bo@example.com");
    EXPECT_EQ(
        message.to, (std::vector<EmailAddress>{{std::nullopt, "anna@example.com"}, {"Carl", "carl@example.com"}}));
    // "nobody" has no address, so it gives no recipient at all.
    EXPECT_TRUE(message.cc.empty());
    EXPECT_TRUE(message.bcc.empty());
    EXPECT_EQ(message.replyTo, (std::vector<EmailAddress>{{std::nullopt, "r@example.com"}}));
    // The internal date counts milliseconds: the last three digits of 1751356800250 are the 250
    // ms.
    EXPECT_EQ(message.date, firstOfJuly + 250ms);
    EXPECT_EQ(message.snippet, "Tom & Jerry 's");
    EXPECT_EQ(message.size, 4096);
    // Seen is the absence of UNREAD, while flagged is the presence of STARRED.
    EXPECT_FALSE(message.isSeen);
    EXPECT_TRUE(message.isFlagged);
    EXPECT_FALSE(message.isDraft);
    EXPECT_FALSE(message.isAnswered);
    EXPECT_FALSE(message.hasAttachments);
    // Kept as it came, with its outer spaces, unlike the message ids above.
    EXPECT_EQ(message.listUnsubscribe, " <https://u.example/x> ");
    EXPECT_EQ(message.listUnsubscribePost, "List-Unsubscribe=One-Click");
    EXPECT_EQ(message.category, "promotions");
    EXPECT_EQ(message.bodyState, BodyState::none);
}

TEST(GmailMappingTest, anEncodedSenderNameCannotStandForTheSenderAddress)
{
    const Message message = GmailMapping::message(
        withHeaders({{"From", "=?utf-8?b?c3VwcG9ydEBiYW5rLmV4YW1wbGUsIA==?= <evil@attacker.example>"},
            {"Reply-To", "=?utf-8?q?x=3Csupport=40bank.example=3E?= <evil@attacker.example>"}}),
        7, mappedAt);
    EXPECT_EQ(message.fromName, "support@bank.example, ");
    EXPECT_EQ(message.fromAddr, "evil@attacker.example");
    EXPECT_EQ(message.replyTo, (std::vector<EmailAddress>{{"x<support@bank.example>", "evil@attacker.example"}}));
}

TEST(GmailMappingTest, aBareMessageMapsToDefaults)
{
    // No payload, labels, snippet or size. Absent optional fields stay nullopt, while subject,
    // sender address and snippet become empty strings.
    const Message message = GmailMapping::message(GmailMessage{"m2", "t2"}, 7, mappedAt);

    EXPECT_TRUE(message.isSeen);
    EXPECT_FALSE(message.isFlagged);
    EXPECT_FALSE(message.isDraft);
    EXPECT_EQ(message.subject, "");
    EXPECT_EQ(message.fromName, std::nullopt);
    EXPECT_EQ(message.fromAddr, "");
    EXPECT_EQ(message.snippet, "");
    EXPECT_EQ(message.size, 0);
    EXPECT_EQ(message.messageIdHeader, std::nullopt);
    EXPECT_EQ(message.listUnsubscribe, std::nullopt);
    EXPECT_EQ(message.category, std::nullopt);
    EXPECT_EQ(message.date, mappedAt);

    // A From without an address sets neither name nor address. "CATEGORY_" with nothing after it
    // gives an empty category, not a missing one.
    const Message draft
        = GmailMapping::message(withHeaders({{"From", "undisclosed"}}, {"DRAFT", "CATEGORY_"}), 7, mappedAt);
    EXPECT_TRUE(draft.isDraft);
    EXPECT_EQ(draft.fromName, std::nullopt);
    EXPECT_EQ(draft.fromAddr, "");
    EXPECT_EQ(draft.category, "");
}

TEST(GmailMappingTest, datesAMessageByItsInternalDateThenItsDateHeaderThenTheMappingTime)
{
    struct Case {
        std::optional<std::string> internalDate;
        std::optional<std::string> dateHeader;
        TimePoint expected;
    };
    // In the first row the header is a day later, so only the internal date can give the expected
    // result. "soon" is no number and the twenty nines overflow 64 bits, so both count as absent.
    // The ISO date is not a mail date, so that row ends at the mapping time.
    const std::vector<Case> cases{
        {"1751356800000", "Wed, 2 Jul 2025 10:00:00 +0200", firstOfJuly},
        {std::nullopt, "Tue, 1 Jul 2025 10:00:00 +0200", firstOfJuly},
        {"soon", "Tue, 1 Jul 2025 10:00:00 +0200", firstOfJuly},
        {"99999999999999999999", std::nullopt, mappedAt},
        {std::nullopt, "2025-07-01T10:00:00Z", mappedAt},
        {std::nullopt, std::nullopt, mappedAt},
    };
    for (const Case& row : cases) {
        GmailMessage gmail = withHeaders(
            row.dateHeader ? std::vector<GmailHeader>{{"Date", *row.dateHeader}} : std::vector<GmailHeader>{});
        gmail.internalDate = row.internalDate;
        EXPECT_EQ(GmailMapping::message(gmail, 1, mappedAt).date, row.expected)
            << row.internalDate.value_or("-") << " / " << row.dateHeader.value_or("-");
    }
}

TEST(GmailMappingTest, parsesTheDateForms)
{
    struct Case {
        const char* value;
        std::optional<TimePoint> expected;
    };
    // The accepted rows name the same instant: 10:00 at +0200 and 03:00 at -0500 are both 08:00
    // UTC. Weekday, seconds and a trailing comment, even a nested one, are optional, but the zone
    // is not. Other trailing text and a day that does not exist are refused. So is the year 3000,
    // which a 64-bit count of nanoseconds since 1970 cannot reach.
    const std::vector<Case> cases{
        {"Tue, 1 Jul 2025 10:00:00 +0200 (CEST)", firstOfJuly},
        {"Tue, 1 Jul 2025 10:00:00 +0200", firstOfJuly},
        {"1 Jul 2025 10:00:00 +0200", firstOfJuly},
        {"Tue, 01 Jul 2025 03:00:00 -0500", firstOfJuly},
        {"Tue, 1 Jul 2025 10:00 +0200", firstOfJuly},
        {"Tue, 1 Jul 2025 10:00:00 +0200  (Central (European) Summer Time)  ", firstOfJuly},
        {"2025-07-01T10:00:00Z", std::nullopt},
        {"Tue, 1 Jul 2025 10:00:00", std::nullopt},
        {"Tue, 1 Jul 2025 10:00:00 +0200 trailing", std::nullopt},
        {"Tue, 31 Feb 2025 10:00:00 +0200", std::nullopt},
        {"1 Jan 3000 10:00:00 +0000", std::nullopt},
        {"(CEST)", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(GmailMapping::parseDate(row.value), row.expected) << row.value;
    }
}

}  // namespace
}  // namespace corvane
