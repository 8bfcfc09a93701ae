/*
 * Tests what a message reader asks of storage: attachments and their bytes, the HTML body, the
 * list of senders whose remote content is allowed, and the counts of blocked resources. The
 * fixture gives each test its own in-memory database and blob folder, then inserts one account and
 * one message for the test to build on. Tests add rows with the write helper and call a fresh
 * ReaderStore over the same MailStore each time, so nothing they rely on is kept in the
 * ReaderStore object itself.
 */
#include "Storage/AppDatabase.h"
#include "Storage/AttachmentStore.h"
#include "Storage/MailStore.h"
#include "Storage/MessageStore.h"
#include "Storage/ReaderStore.h"
#include "Storage/Records.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono;
using Scope = ReaderStore::RemoteContentScope;

// A fixed time, 1 March 2025 at 09:00 UTC, so that the rows do not depend on the clock.
const system_clock::time_point sentAt = sys_days{2025y / 3 / 1} + 9h;

class ReaderSupportTest : public ::testing::Test {
protected:
    testing::TemporaryDirectory folder;
    std::shared_ptr<AppDatabase> database = AppDatabase::inMemory();
    // Built from folder and database, so it has to stay below them: members are initialised in the
    // order of their declaration and destroyed in reverse.
    MailStore store{database, BlobStore(folder.path() / "blobs")};
    std::int64_t account = 0;
    std::int64_t message = 0;

    // Hands back whatever the body returns, which lets the helpers below pass out new ids and also
    // run their queries through it.
    template <class Body>
    auto write(Body&& body)
    {
        return database->writer().write(std::forward<Body>(body));
    }

    void SetUp() override
    {
        account = write([](Connection& db) {
            Account row{.kind = AccountKind::imap, .email = "me@example.com", .color = "blue", .createdAt = sentAt};
            insert(db, row);
            // The id is empty until insert fills it in, so it is read after the call and from the
            // same row object.
            return *row.id;
        });
        // Comes after the account, whose id the message row refers to.
        message = addMessage("m1");
    }

    // The remote id must differ from those the account already has, because the schema makes
    // account and remote id unique together.
    std::int64_t addMessage(const std::string& remoteId)
    {
        return write([&](Connection& db) {
            Message row{.accountId = account, .remoteId = remoteId, .date = sentAt};
            insert(db, row);
            return *row.id;
        });
    }

    // Takes a copy so that insert can set its id; the returned record can then be compared whole
    // with what the store reads back.
    Attachment addAttachment(Attachment attachment)
    {
        return write([&](Connection& db) {
            insert(db, attachment);
            return attachment;
        });
    }

    std::vector<std::pair<std::int64_t, std::int64_t>> privacyRows()
    {
        return write([](Connection& db) {
            Statement statement
                = db.prepare("SELECT trackers_blocked, remote_blocked FROM privacy_stat ORDER BY message_id");
            std::vector<std::pair<std::int64_t, std::int64_t>> rows;
            while (statement.step()) {
                rows.emplace_back(statement.columnInt64(0), statement.columnInt64(1));
            }
            return rows;
        });
    }
};

// The two parts enter by different routes, one through AttachmentStore and one as a plain row that
// keeps its brackets. Both must be found whichever form the caller uses.
TEST_F(ReaderSupportTest, AnInlinePartIsFoundByItsContentIdWithOrWithoutBrackets)
{
    AttachmentStore(store).saveAttachmentInfo(message,
        {GmailMapping::AttachmentInfo{.partId = "2",
            .filename = "logo.png",
            .mimeType = "image/png",
            .contentId = "<Logo.1@Example.com>",
            .isInline = true}});
    // As the body's engine stores what its client gave, brackets included.
    const Attachment bracketed = addAttachment(Attachment{.messageId = message,
        .partId = "3",
        .filename = "b.png",
        .contentId = "<banner@example.com>",
        .isInline = true});
    const std::int64_t other = addMessage("m2");

    // Letter case, brackets and a surrounding space make no difference to the lookup.
    for (const char* contentId : {"logo.1@example.com", "<logo.1@example.com>", " <LOGO.1@EXAMPLE.COM> "}) {
        SCOPED_TRACE(contentId);
        const std::optional<Attachment> found = ReaderStore(store).attachment(message, contentId);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->filename, "logo.png");
    }
    EXPECT_EQ(ReaderStore(store).attachment(message, "banner@example.com")->id, bracketed.id);
    EXPECT_EQ(ReaderStore(store).attachment(message, "<banner@example.com>")->id, bracketed.id);
    // The lookup stays within one message, wants the whole content id rather than its beginning,
    // and finds nothing for a pair of empty brackets.
    EXPECT_FALSE(ReaderStore(store).attachment(other, "logo.1@example.com"));
    EXPECT_FALSE(ReaderStore(store).attachment(message, "logo"));
    EXPECT_FALSE(ReaderStore(store).attachment(message, "<>"));
}

TEST_F(ReaderSupportTest, AttachmentsOfAMessageIncludeInlinePartsInIdOrder)
{
    const Attachment file = addAttachment(Attachment{.messageId = message, .partId = "1", .filename = "a.pdf"});
    const Attachment image = addAttachment(
        Attachment{.messageId = message, .partId = "2", .filename = "i.png", .contentId = "i@x", .isInline = true});
    // Shares its part id with the first file but belongs to another message, so it must stay out
    // of the list.
    addAttachment(Attachment{.messageId = addMessage("m2"), .partId = "1", .filename = "elsewhere.pdf"});

    EXPECT_EQ(ReaderStore(store).attachments(message), (std::vector<Attachment>{file, image}));
    EXPECT_EQ(ReaderStore(store).attachment(*image.id), image);
    EXPECT_FALSE(ReaderStore(store).attachment(999));
}

TEST_F(ReaderSupportTest, AttachmentBytesComeFromTheBlobStoreOnlyWhenStored)
{
    Attachment attachment = addAttachment(Attachment{.messageId = message, .partId = "1", .size = 10});
    EXPECT_FALSE(ReaderStore(store).attachmentData(attachment));
    // Has the length of a stored blob name, but no such blob was written, so the result is empty
    // rather than an error.
    attachment.blob = std::string(64, 'a');
    EXPECT_FALSE(ReaderStore(store).attachmentData(attachment));
    // Text that is a path and not a blob name yields no bytes either.
    attachment.blob = "../../etc/passwd";
    EXPECT_FALSE(ReaderStore(store).attachmentData(attachment));

    ReaderStore(store).saveAttachmentData(*attachment.id, toBytes("four"));
    Attachment stored = *ReaderStore(store).attachment(*attachment.id);
    // Saving four bytes does not lower the listed size of 10, whereas the twelve bytes saved below
    // raise it to 12.
    EXPECT_EQ(stored.size, 10);
    EXPECT_EQ(ReaderStore(store).attachmentData(stored), toBytes("four"));

    ReaderStore(store).saveAttachmentData(*attachment.id, toBytes("twelve bytes"));
    stored = *ReaderStore(store).attachment(*attachment.id);
    EXPECT_EQ(stored.size, 12);
    EXPECT_EQ(ReaderStore(store).attachmentData(stored), toBytes("twelve bytes"));
}

TEST_F(ReaderSupportTest, BytesForAnUnknownAttachmentAreStoredWithoutChangingARow)
{
    const Attachment attachment = addAttachment(Attachment{.messageId = message, .partId = "1", .size = 10});
    // No row has this id, so the bytes go to the blob folder and the existing attachment stays as
    // it was.
    ReaderStore(store).saveAttachmentData(12345, toBytes("orphan"));
    EXPECT_EQ(ReaderStore(store).attachment(*attachment.id), attachment);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(store.blobs().directory())) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path().filename().string());
        }
    }
    // The one file is the orphan's, since the attachment row was inserted without bytes. The walk
    // is recursive, so the folder layout does not matter.
    EXPECT_EQ(files.size(), 1u);
}

TEST_F(ReaderSupportTest, TheHtmlBodyIsDecodedWithReplacementCharacters)
{
    Message row = *MessageStore(store).message(message);
    EXPECT_FALSE(ReaderStore(store).htmlBody(row));
    // C3 A9 is valid UTF-8 for é, while FF and FE cannot occur in UTF-8, so each becomes its own
    // U+FFFD, written EF BF BD below. The changed row is not saved: htmlBody works from the record
    // it is given.
    row.htmlBlob = store.blobs().put(toBytes("<p>caf\xC3\xA9 \xFF\xFE ok</p>"));
    EXPECT_EQ(ReaderStore(store).htmlBody(row), "<p>café \xEF\xBF\xBD\xEF\xBF\xBD ok</p>");
    row.htmlBlob = std::string(64, 'b');
    EXPECT_FALSE(ReaderStore(store).htmlBody(row));
}

TEST_F(ReaderSupportTest, AllowancesBySenderAndDomainIgnoreCaseBeyondAscii)
{
    // Address scope keeps the whole sender and domain scope keeps "@" with the domain, both folded
    // to lower case, including letters such as Å and Ä.
    ReaderStore(store).allowRemoteContent("Åsa.Öberg@Exempel.SE", Scope::address);
    ReaderStore(store).allowRemoteContent("news@ÄLVDAL.se", Scope::domain);

    struct Case {
        const char* sender;
        bool allowed;
    };
    // A domain entry does not reach subdomains, and a bare domain without "@" does not count as a
    // sender from it.
    const std::vector<Case> cases{
        {"åsa.öberg@exempel.se", true},
        {"ÅSA.ÖBERG@EXEMPEL.SE", true},
        {"someone@exempel.se", false},
        {"anyone@älvdal.se", true},
        {"ANYONE@ÄLVDAL.SE", true},
        {"anyone@sub.älvdal.se", false},
        {"älvdal.se", false},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.sender);
        EXPECT_EQ(ReaderStore(store).isRemoteContentAllowed(testCase.sender), testCase.allowed);
    }
    EXPECT_EQ(
        ReaderStore(store).remoteContentAllowList(), (std::vector<std::string>{"@älvdal.se", "åsa.öberg@exempel.se"}));
}

TEST_F(ReaderSupportTest, ASenderWithoutADomainIsLookedUpAndStoredOnlyAsItself)
{
    // An entry "@" would be the empty domain's; a sender ending in "@" must not reach it.
    ReaderStore(store).allowRemoteContent("@", Scope::address);
    EXPECT_FALSE(ReaderStore(store).isRemoteContentAllowed("odd@"));

    // Neither sender has a domain to store, so domain scope adds nothing and the list still holds
    // just the "@" from above.
    ReaderStore(store).allowRemoteContent("Odd@", Scope::domain);
    ReaderStore(store).allowRemoteContent("NoAtSign", Scope::domain);
    EXPECT_EQ(ReaderStore(store).remoteContentAllowList(), (std::vector<std::string>{"@"}));

    ReaderStore(store).allowRemoteContent("Odd@", Scope::address);
    ReaderStore(store).allowRemoteContent("NoAtSign", Scope::address);
    EXPECT_TRUE(ReaderStore(store).isRemoteContentAllowed("ODD@"));
    EXPECT_TRUE(ReaderStore(store).isRemoteContentAllowed("noatsign"));
    EXPECT_EQ(ReaderStore(store).remoteContentAllowList(), (std::vector<std::string>{"@", "noatsign", "odd@"}));
}

TEST_F(ReaderSupportTest, AllowingAgainKeepsTheFirstTime)
{
    ReaderStore(store).allowRemoteContent("a@example.com", Scope::domain);
    // Moves the stored time into the past, so that a second allowance that rewrote it would be
    // noticed.
    write([](Connection& db) { db.execute("UPDATE remote_content_allow SET created_at = '2020-01-01 00:00:00.000'"); });
    // Another sender and other letter case, but the same domain entry, so no second row may
    // appear.
    ReaderStore(store).allowRemoteContent("b@EXAMPLE.com", Scope::domain);

    const auto rows = write([](Connection& db) {
        Statement statement = db.prepare("SELECT sender_or_domain, created_at FROM remote_content_allow");
        std::vector<std::pair<std::string, std::string>> result;
        while (statement.step()) {
            result.emplace_back(statement.columnText(0), statement.columnText(1));
        }
        return result;
    });
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::string>>{{"@example.com", "2020-01-01 00:00:00.000"}}));
}

TEST_F(ReaderSupportTest, RevokingAnAddressTakesItsDomainWhileADomainEntryGoesAlone)
{
    ReaderStore(store).allowRemoteContent("ann@example.com", Scope::address);
    ReaderStore(store).allowRemoteContent("ann@example.com", Scope::domain);
    ReaderStore(store).allowRemoteContent("bob@other.org", Scope::address);
    ReaderStore(store).allowRemoteContent("bob@other.org", Scope::domain);

    // Revoking an address removes its own entry and the one for its domain, otherwise the sender
    // would still be allowed through the domain.
    ReaderStore(store).revokeRemoteContent("ANN@Example.com");
    EXPECT_EQ(ReaderStore(store).remoteContentAllowList(), (std::vector<std::string>{"@other.org", "bob@other.org"}));

    // An argument that starts with "@" removes the domain entry alone, so the address entry goes
    // on allowing its sender.
    ReaderStore(store).revokeRemoteContent("@other.org");
    EXPECT_EQ(ReaderStore(store).remoteContentAllowList(), (std::vector<std::string>{"bob@other.org"}));
    EXPECT_TRUE(ReaderStore(store).isRemoteContentAllowed("bob@other.org"));
    EXPECT_FALSE(ReaderStore(store).isRemoteContentAllowed("carl@other.org"));
}

TEST_F(ReaderSupportTest, PrivacyStatisticsKeepTheLatestTrackersAndTheMostRemoteResources)
{
    EXPECT_EQ(ReaderStore(store).trackersBlockedTotal(), 0);

    ReaderStore(store).savePrivacyStat(message, 3, 5);
    // The second save replaces the tracker count, 3 by 1, but keeps the larger remote count, 5
    // over 2.
    ReaderStore(store).savePrivacyStat(message, 1, 2);
    EXPECT_EQ(privacyRows(), (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 5}}));

    const std::int64_t second = addMessage("m2");
    ReaderStore(store).savePrivacyStat(second, 4, 7);
    // One tracker from the first message and four from the second.
    EXPECT_EQ(ReaderStore(store).trackersBlockedTotal(), 5);

    // The statistics row goes with its message, which takes 4 off the total of 5.
    MessageStore(store).deleteMessage(second);
    EXPECT_EQ(ReaderStore(store).trackersBlockedTotal(), 1);
}

}  // namespace
}  // namespace corvane
