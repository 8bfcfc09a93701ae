// Bodies, attachments and the attachment index of the Gmail engine, against the loopback server.
#include "Storage/ReaderStore.h"

#include "GmailEngineFixture.h"

#include <gmock/gmock.h>

namespace corvane {
namespace {

// A mixed message holding a related group (HTML and the inline image it refers to by cid) and a
// PDF. The PDF data contains a slash, which base64url writes differently, so a mix-up of the two
// alphabets would show in the bytes.
const std::string report = "From: bo@example.com\r\nTo: anna@example.com\r\nSubject: Report\r\n"
                           "Message-ID: <report@example.com>\r\nDate: 2 Jul 2025 10:00:00 +0200\r\n"
                           "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b1\r\n\r\n"
                           "--b1\r\nContent-Type: multipart/related; boundary=b2\r\n\r\n"
                           "--b2\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
                           "<p>See <img src=\"cid:chart@x\"> the chart</p>\r\n"
                           "--b2\r\nContent-Type: image/png\r\nContent-ID: <chart@x>\r\n"
                           "Content-Disposition: inline; filename=\"chart.png\"\r\n"
                           "Content-Transfer-Encoding: base64\r\n\r\niVBORw0KGgo=\r\n--b2--\r\n"
                           "--b1\r\nContent-Type: application/pdf; name=\"q3.pdf\"\r\n"
                           "Content-Disposition: attachment; filename=\"q3.pdf\"\r\n"
                           "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK/w==\r\n--b1--\r\n";

class GmailSyncContentTest : public testing::GmailEngineTest {
protected:
    // Searches only the first seeded message. If nothing matches, the test is marked as failed but
    // goes on with an empty record.
    Attachment attachment(const std::string& filename)
    {
        const auto rows = ReaderStore(store).attachments(localId(ids[0]));
        for (const Attachment& row : rows) {
            if (row.filename == filename) {
                return row;
            }
        }
        ADD_FAILURE() << "no attachment " << filename;
        return {};
    }

    std::vector<std::string> ids;
};

TEST_F(GmailSyncContentTest, ABodyWithAnInlineImageAndAnAttachmentIsStored)
{
    ids = seed({{{"raw", report}, {"labelIds", {"INBOX"}}}});
    const auto gmail = engine();
    gmail->sync({});

    const std::string text = gmail->fetchBody(localId(ids[0]), {});

    // The two spaces are those on either side of the image, which itself leaves no text behind.
    EXPECT_EQ(text, "See  the chart");
    EXPECT_EQ(integer("SELECT body_state = 'full' AND html_blob IS NOT NULL FROM message"), 1);
    // The PDF has no content id, and in SQL joining NULL to a string gives NULL, so IFNULL is
    // needed to keep its row readable.
    EXPECT_EQ(strings("SELECT filename || ':' || mime_type || ':' || IFNULL(content_id, '') FROM attachment"),
        (std::set<std::string>{"chart.png:image/png:chart@x", "q3.pdf:application/pdf:"}));

    server->clearRequests();
    const Bytes pdf = gmail->fetchAttachment(attachment("q3.pdf"), {});
    // The length is given explicitly: eight characters, a newline and the byte 0xFF make 10. That
    // last byte is not valid UTF-8, so the data must be handled as bytes and not as text.
    EXPECT_EQ(pdf, toBytes(std::string("%PDF-1.4\n\xff", 10)));
    EXPECT_EQ(requestsTo("GET", "/attachments/").size(), 1u);

    // Stored now: no request, even while signed out.
    server->acceptTokens(std::vector<std::string>{});
    server->clearRequests();
    EXPECT_EQ(gmail->fetchAttachment(attachment("q3.pdf"), {}), pdf);
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(GmailSyncContentTest, ALargeTextBodyComesThroughTheAttachmentsEndpointInItsCharset)
{
    ids = seed({{{"raw",
                     "From: bo@example.com\r\nTo: anna@example.com\r\nSubject: Lång\r\nMIME-Version: 1.0\r\n"
                     "Content-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: quoted-printable"
                     "\r\n\r\nH=E4lsningar fr=E5n Bo\r\n"},
        {"labelIds", {"INBOX"}}}});
    // With a limit of 4 bytes the server hands out the text by attachment id instead of inline.
    // The fetched bytes carry no charset of their own, so it has to come from the part's headers:
    // E4 in iso-8859-1 becomes ä.
    server->control("settings", {{"bodyInlineLimit", 4}});
    const auto gmail = engine();
    gmail->sync({});

    EXPECT_EQ(gmail->fetchBody(localId(ids[0]), {}), "Hälsningar från Bo\r\n");
    EXPECT_EQ(requestsTo("GET", "/attachments/").size(), 1u);
    // Puts the limit back to 1 MiB so that later tests on the same server get inline bodies again.
    // A failed EXPECT above does not skip this line.
    server->control("settings", {{"bodyInlineLimit", 1024 * 1024}});
}

TEST_F(GmailSyncContentTest, AMissingMessageFailsWithNotFoundWithoutARequest)
{
    // No local row has this id, so the call fails before it has a remote id to ask for.
    EXPECT_THROW(engine()->fetchBody(4711, {}), GmailError);
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(GmailSyncContentTest, IndexingSearchesOnceFillsInPartsAndSkipsWhatFailed)
{
    const nlohmann::json withParts{{"raw", report}, {"labelIds", {"INBOX"}}};
    ids = seed({withParts, message("plain"), withParts, withParts});
    const auto gmail = engine();
    gmail->sync({});
    server->clearRequests();
    const std::string messages = "/gmail/v1/users/me/messages/";
    // The two failures differ in kind: 404 says that the message is gone, while 503 is a passing
    // fault.
    server->inject({.count = 1, .status = 404, .method = "GET", .pathPrefix = messages + ids[2]});
    server->inject({.count = 1, .status = 503, .method = "GET", .pathPrefix = messages + ids[3]});

    // The count includes the two messages that failed, as the call dealt with them too; the plain
    // one is not among the search hits.
    EXPECT_EQ(gmail->indexAttachments(20, {}), 3);

    const auto searches = requestsTo("GET", "/messages");
    ASSERT_FALSE(searches.empty());
    EXPECT_EQ(searches[0].query(), "maxResults=500&q=has:attachment");
    // The inline image counts as well as the PDF, which makes two rows.
    EXPECT_EQ(integer("SELECT COUNT(*) FROM attachment WHERE message_id = " + std::to_string(localId(ids[0]))), 2);
    // After the 404 the message is no longer marked as having attachments, while the one that met
    // the 503 keeps its mark for a later try.
    EXPECT_EQ(strings("SELECT remote_id FROM message WHERE has_attachments"), (std::set<std::string>{ids[0], ids[3]}));

    // No second search, and the message that failed for another reason waits for a new engine,
    // which searches again (and so also finds the one whose 404 was only injected).
    server->clearRequests();
    EXPECT_EQ(gmail->indexAttachments(20, {}), 0);
    EXPECT_TRUE(server->requests().empty());
    EXPECT_EQ(engine()->indexAttachments(20, {}), 2);
}

}  // namespace
}  // namespace corvane
