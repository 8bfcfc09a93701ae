/*
 * Follows fetched IMAP data on its way to stored messages. Partial records are merged by sequence
 * number and turned into headers with decoded subjects, normalised ids, flags and an attachment
 * list. Raw MIME text is decoded separately into text, HTML and attachments, from which a body is
 * built. The last tests take a header on to its thread key and stored Message, and check folder
 * names and the text form of credentials. Each test builds its own input; the only shared value is
 * a constant point in time.
 */
#include "Providers/IMAP/IMAPLibraryDecoding.h"
#include "Providers/IMAP/IMAPMapping.h"
#include "Providers/IMAP/IMAPRecordMapping.h"

#include <gtest/gtest.h>

#include <chrono>

namespace corvane {
namespace {

using namespace IMAPRecordMapping;
using Record = IMAPMessageRecord;
using Part = Record::Part;
using std::chrono::system_clock;

// A fixed instant instead of the real clock, so date comparisons are exact and give the same
// result on each run.
const system_clock::time_point now = system_clock::time_point(std::chrono::seconds(1'700'000'000));

Record::AddressEntry mailbox(std::optional<std::string> name, std::string address)
{
    return {.kind = Record::AddressEntry::Kind::mailbox, .mailbox = {std::move(name), std::move(address)}};
}

TEST(IMAPRecordMappingTest, MergesSplitResponsesBySequenceNumber)
{
    // The server may answer one message in several pieces, here interleaved as 7, 8, 7, 8. They
    // are joined on the sequence number, and the result keeps the order in which the numbers first
    // appeared.
    const std::vector<Record> records{
        {.sequenceNumber = 7, .uid = 70, .flags = {"\\Seen"}},
        {.sequenceNumber = 8, .uid = 80, .flags = {"\\Answered"}},
        {.sequenceNumber = 7,
            .uid = 99,
            .subject = "Hello",
            .from = {mailbox("A", "a@x")},
            .flags = {"\\Seen", "\\Flagged"}},
        {.sequenceNumber = 8, .subject = "Later", .flags = {}},
    };
    const auto merged = IMAPRecordMapping::merged(records);
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].uid, 70u);  // the first value stays
    EXPECT_EQ(merged[0].subject, "Hello");
    EXPECT_EQ(merged[0].from.size(), 1u);
    // Flags follow another rule than the uid: a later list that isn't empty replaces the earlier
    // one.
    EXPECT_EQ(merged[0].flags, (std::vector<std::string>{"\\Seen", "\\Flagged"}));
    EXPECT_EQ(merged[1].flags, std::vector<std::string>{"\\Answered"});  // an empty later list changes nothing
    EXPECT_EQ(merged[1].subject, "Later");
}

TEST(IMAPRecordMappingTest, RecognisesRecordsWithoutEnvelopeAndMapsFlags)
{
    // A uid alone doesn't count as an envelope, but a subject or a date is enough for one.
    EXPECT_TRUE(lacksEnvelope(Record{.uid = 1}));
    EXPECT_FALSE(lacksEnvelope(Record{.uid = 1, .subject = "x"}));
    EXPECT_FALSE(lacksEnvelope(Record{.uid = 1, .date = now}));
    // Flag names match without regard to case, so "\\draft" sets draft. Keywords such as $Junk
    // have no field in IMAPFlags and are passed over.
    EXPECT_EQ(IMAPRecordMapping::flags({"\\Seen", "\\Deleted", "$Junk", "\\draft"}),
        (IMAPFlags{.seen = true, .draft = true, .deleted = true}));
    EXPECT_EQ(IMAPRecordMapping::flags({"$Junk", "NonJunk"}), IMAPFlags{});
}

TEST(IMAPRecordMappingTest, BuildsTheHeader)
{
    // The sender is the first usable address: the unparsable entry is skipped, and second@x is not
    // needed. Groups among the recipients are flattened in place, and an empty display name
    // becomes no name at all. Ids end up with exactly one pair of angle brackets, whether they
    // came with none, one or two.
    const Record record{.sequenceNumber = 1,
        .uid = 42,
        .subject = "=?utf-8?q?Gr=C3=BC=C3=9Fe?=",
        .from = {Record::AddressEntry{.kind = Record::AddressEntry::Kind::unparsable},
            mailbox("=?utf-8?q?J=C3=B6rg?=", "j@x"), mailbox("", "second@x")},
        .to = {Record::AddressEntry{
                   .kind = Record::AddressEntry::Kind::group, .members = {{std::nullopt, "m1@x"}, {"", "m2@x"}}},
            mailbox("Ann", "ann@x")},
        .internalDate = now,
        .messageId = "abc@x",
        .inReplyTo = "<<parent@x>>",
        .references = std::vector<std::string>{"a1", "<b2>"},
        .flags = {"\\Flagged"},
        .size = 1234};
    // The second argument is the date of last resort. It is the epoch here, so finding now in the
    // result proves that the internal date was used.
    const auto header = IMAPRecordMapping::header(record, system_clock::time_point{});
    ASSERT_TRUE(header);
    EXPECT_EQ(header->uid, 42u);
    EXPECT_EQ(header->subject, "Gr\u00fc\u00dfe");
    EXPECT_EQ(header->from, (EmailAddress{"J\u00f6rg", "j@x"}));
    EXPECT_EQ(
        header->to, (std::vector<EmailAddress>{{std::nullopt, "m1@x"}, {std::nullopt, "m2@x"}, {"Ann", "ann@x"}}));
    EXPECT_EQ(header->date, now);  // no Date: the internal date
    EXPECT_EQ(header->messageId, "<abc@x>");
    EXPECT_EQ(header->inReplyTo, "<parent@x>");
    EXPECT_EQ(header->references, (std::vector<std::string>{"<a1>", "<b2>"}));
    EXPECT_EQ(header->size, 1234);
    EXPECT_TRUE(header->flags.flagged);
    EXPECT_FALSE(header->listUnsubscribe);

    // Without a uid there is no header, since nothing could address the message later.
    EXPECT_FALSE(IMAPRecordMapping::header(Record{.sequenceNumber = 1}, now));
    // With neither a Date nor an internal date, the fallback passed by the caller is used. The
    // missing subject becomes an empty string, while a missing sender stays absent.
    const auto bare = IMAPRecordMapping::header(Record{.sequenceNumber = 1, .uid = 1}, now);
    EXPECT_EQ(bare->date, now);
    EXPECT_EQ(bare->subject, "");
    EXPECT_TRUE(bare->references.empty());
    EXPECT_FALSE(bare->from);
}

// Outlook folds Message-ID and In-Reply-To onto their own line and may add a comment: the reply
// still carries its parent's id and lands in the parent's thread.
TEST(IMAPRecordMappingTest, FoldedIdsWithCommentsThreadTheReplyWithItsParent)
{
    const Record parent{.uid = 1, .messageId = "\r\n <root@host>"};
    const Record reply{.uid = 2,
        .messageId = " <reply@host> (Outlook)",
        .inReplyTo = "\r\n\t<root@host>",
        .references = std::vector<std::string>{"\r\n <root@host>"}};
    const auto parentHeader = IMAPRecordMapping::header(parent, now);
    const auto replyHeader = IMAPRecordMapping::header(reply, now);
    ASSERT_TRUE(parentHeader && replyHeader);
    EXPECT_EQ(parentHeader->messageId, "<root@host>");
    EXPECT_EQ(replyHeader->messageId, "<reply@host>");
    EXPECT_EQ(replyHeader->inReplyTo, "<root@host>");
    EXPECT_EQ(replyHeader->references, std::vector<std::string>{"<root@host>"});
    // The reply takes its key from its first reference, and the parent, having neither references
    // nor In-Reply-To, from its own id. The fallbacks "2" and "1" differ on purpose, so two
    // messages that both fell back could not pass as equal.
    EXPECT_EQ(IMAPMapping::threadKey(*replyHeader, "2"), IMAPMapping::threadKey(*parentHeader, "1"));
}

TEST(IMAPRecordMappingTest, ReadsReferencesAndListUnsubscribeFromTheFetchedFields)
{
    // Here the references come from the raw header fields and not from the record's own list.
    // Field names match in any case, a folded line is joined with a single space, and blanks
    // around a value are trimmed.
    const Record record{.uid = 3,
        .headerFields
        = IMAPLibraryDecoding::headerFields("References: <r1@x>\r\n <r2@x>\r\n"
                                            "LIST-UNSUBSCRIBE: <a>,\r\n <b>\r\n"
                                            "List-Unsubscribe-Post:   List-Unsubscribe=One-Click \t\r\n\r\n")};
    const auto header = IMAPRecordMapping::header(record, now);
    EXPECT_EQ(header->references, (std::vector<std::string>{"<r1@x>", "<r2@x>"}));
    EXPECT_EQ(header->listUnsubscribe, "<a>, <b>");
    EXPECT_EQ(header->listUnsubscribePost, "List-Unsubscribe=One-Click");
}

TEST(IMAPRecordMappingTest, ChoosesAttachmentsFromTheBodyStructure)
{
    // The plain text and the inline logo are left out even though the logo has a filename. The PDF
    // counts because of its filename, without any disposition, and the last part because of its
    // disposition, without a filename.
    const Record record{.uid = 1,
        .parts = {
            Part{.section = "1.1", .contentType = "text/plain", .size = 10},
            Part{.section = "1.2",
                .contentType = "image/png",
                .disposition = "INLINE",
                .filename = "logo.png",
                .size = 4},
            Part{.section = "2",
                .contentType = "application/pdf",
                .transferEncoding = "BASE64",
                .filename = "a:b/c?.pdf",
                .size = 1000},
            Part{.section = "3.1",
                .contentType = "application/x-unknown-thing",
                .disposition = "attachment",
                .transferEncoding = "7bit",
                .contentId = "<c@x>",
                .size = 1000},
        }};
    const auto header = IMAPRecordMapping::header(record, now);
    ASSERT_EQ(header->attachments.size(), 2u);
    EXPECT_TRUE(header->hasAttachments);
    EXPECT_EQ(header->attachments[0].partId, "2");
    EXPECT_EQ(header->attachments[0].filename, "abc.pdf");
    // The structure gives the encoded size. Base64 holds three bytes in four characters, so 1000
    // becomes 1000 * 3 / 4 = 750, while the 7bit part below keeps its 1000.
    EXPECT_EQ(header->attachments[0].size, 750);
    EXPECT_FALSE(header->attachments[0].isInline);
    // A part without a filename gets one from its section, with dots turned into underscores:
    // "3.1" gives part_3_1. An unknown content type ends in .dat.
    EXPECT_EQ(header->attachments[1].filename, "part_3_1.dat");
    EXPECT_EQ(header->attachments[1].size, 1000);
    EXPECT_EQ(header->attachments[1].contentId, "<c@x>");
    // Parameters after the content type must not hide it, so "application/pdf; name=x" still gives
    // .pdf.
    EXPECT_EQ(suggestedFilename(Part{.section = "1.2", .contentType = "application/pdf; name=x"}), "part_1_2.pdf");
}

TEST(IMAPRecordMappingTest, SuggestedFileNamesAreDecodedBeforeTheyAreMadeSafe)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"=?UTF-8?B?w4RyZW5kZS5wZGY=?=", "\u00c4rende.pdf"},
        {"=?iso-8859-1?Q?r=F6d?= =?iso-8859-1?Q?_bil.png?=", "r\u00f6d bil.png"},
        {"=?utf-8?q?..=2F..=2Fetc=2Fpasswd?=", "....etcpasswd"},
        {"a\tb\r\n\x7f.txt", "ab.txt"},
        {"=?utf-8?q?=00=0A?=", "part_4.pdf"},
    };
    for (const auto& [written, shown] : cases) {
        EXPECT_EQ(suggestedFilename(Part{.section = "4", .contentType = "application/pdf", .filename = written}), shown)
            << written;
    }
}

TEST(IMAPRecordMappingTest, BuildsTheBodyWithTextFromHTMLWhenThePlainTextIsBlank)
{
    // Wraps its input in a marker, so the result shows whether the converter was called and with
    // what.
    const auto toText = [](std::string_view html) { return "TEXT(" + std::string(html) + ")"; };
    IMAPDecodedMessage message{.text = " \r\n\t", .html = "<b>hi</b>"};
    message.attachments.push_back(
        {.part = {.section = "2", .contentType = "application/pdf", .filename = "r.pdf"}, .data = toBytes("%PDF")});
    const IMAPBody body = IMAPRecordMapping::body(message, toText);
    EXPECT_EQ(body.text, "TEXT(<b>hi</b>)");
    EXPECT_EQ(body.html, "<b>hi</b>");
    ASSERT_EQ(body.attachments.size(), 1u);
    // The part states no size, so the 4 is the length of the data itself.
    EXPECT_EQ(body.attachments[0].size, 4);
    EXPECT_EQ(body.attachments[0].data, toBytes("%PDF"));
    // Only text that is blank throughout is replaced. Other text keeps its outer whitespace, and a
    // message with neither text nor HTML gives an empty string.
    EXPECT_EQ(IMAPRecordMapping::body(IMAPDecodedMessage{.text = " kept \n"}, toText).text, " kept \n");
    EXPECT_EQ(IMAPRecordMapping::body(IMAPDecodedMessage{}, toText).text, "");
}

TEST(IMAPRecordMappingTest, DecodesAMessageIntoTextHTMLAndAttachments)
{
    // Sections count the parts from 1 in the order they appear, so the image is "2" and the
    // enclosed message "3". That message stays whole as an attachment, and its "inner body" must
    // not leak into the text. The line break before a boundary belongs to the boundary, which is
    // why the text is "plain" without one.
    const auto message = IMAPLibraryDecoding::decodeMessage(
        "Subject: x\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
        "--b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nplain\r\n"
        "--b\r\nContent-Type: image/png\r\nContent-ID: <img@x>\r\nContent-Disposition: inline\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\niVBORw==\r\n"
        "--b\r\nContent-Type: message/rfc822\r\n\r\nSubject: inner\r\n\r\ninner body\r\n"
        "--b--\r\n");
    EXPECT_EQ(message.text, "plain");
    EXPECT_FALSE(message.html);
    ASSERT_EQ(message.attachments.size(), 2u);
    EXPECT_EQ(message.attachments[0].part.section, "2");
    // The decoder gives the Content-ID without its angle brackets, unlike the body structure
    // above, where "<c@x>" is passed on as written.
    EXPECT_EQ(message.attachments[0].part.contentId, "img@x");
    EXPECT_EQ(message.attachments[0].data, toBytes("\x89PNG"));
    EXPECT_EQ(message.attachments[1].part.contentType, "message/rfc822");
    EXPECT_EQ(message.attachments[1].part.section, "3");

    // A message that is not multipart is sorted by its own content type, and the text stays absent
    // here, because filling it from HTML is left to the body mapping.
    const auto single = IMAPLibraryDecoding::decodeMessage("Content-Type: text/html\r\n\r\n<p>x</p>");
    EXPECT_EQ(single.html, "<p>x</p>");
    EXPECT_FALSE(single.text);
}

TEST(IMAPMappingTest, ThreadKeyAndStoredMessage)
{
    // The header starts bare and gains one field at a time, each ranking above those before it:
    // the fallback, then the message's own id, then In-Reply-To, then the first reference.
    IMAPHeader header{.uid = 5, .subject = "s", .from = EmailAddress{"N", "n@x"}, .date = now};
    EXPECT_EQ(IMAPMapping::threadKey(header, "fallback"), "fallback");
    header.messageId = "<m@x>";
    EXPECT_EQ(IMAPMapping::threadKey(header, "fallback"), "<m@x>");
    header.inReplyTo = "";
    EXPECT_EQ(IMAPMapping::threadKey(header, "fallback"), "");  // present, though empty
    header.references = {"<r1@x>", "<r2@x>"};
    EXPECT_EQ(IMAPMapping::threadKey(header, "fallback"), "<r1@x>");

    header.flags = {.seen = true, .answered = true, .deleted = true};
    header.listUnsubscribe = "<u>";
    const Message message = IMAPMapping::message(header, "1:5:INBOX", 9);
    EXPECT_EQ(message.accountId, 9);
    EXPECT_EQ(message.remoteId, "1:5:INBOX");
    // The list is stored as one string with a space between the ids; with no references at all the
    // field is absent, as the last line checks.
    EXPECT_EQ(message.references, "<r1@x> <r2@x>");
    EXPECT_EQ(message.fromName, "N");
    EXPECT_EQ(message.fromAddr, "n@x");
    EXPECT_TRUE(message.isSeen);
    EXPECT_TRUE(message.isAnswered);
    EXPECT_FALSE(message.isFlagged);
    EXPECT_EQ(message.listUnsubscribe, "<u>");
    EXPECT_EQ(message.snippet, "");
    // A mapped message has no row id yet.
    EXPECT_FALSE(message.id);
    EXPECT_EQ(IMAPMapping::message(IMAPHeader{.uid = 1}, "r", 1).fromAddr, "");
    EXPECT_FALSE(IMAPMapping::message(IMAPHeader{.uid = 1}, "r", 1).references);
}

TEST(IMAPFolderTest, NameIsTheLastLevel)
{
    // The name is the part after the last delimiter. With a missing or empty delimiter there are
    // no levels and the whole path is the name, and one trailing delimiter is ignored, so "a/b/"
    // gives "b".
    EXPECT_EQ((IMAPFolder{.path = "INBOX.Work.2024", .delimiter = "."}).name(), "2024");
    EXPECT_EQ((IMAPFolder{.path = "INBOX.Work.2024"}).name(), "INBOX.Work.2024");
    EXPECT_EQ((IMAPFolder{.path = "INBOX.Work", .delimiter = ""}).name(), "INBOX.Work");
    EXPECT_EQ((IMAPFolder{.path = "Work", .delimiter = "/"}).name(), "Work");
    EXPECT_EQ((IMAPFolder{.path = "a/b/", .delimiter = "/"}).name(), "b");
    // The description must not reveal the password, since it may end up in logs or messages.
    EXPECT_EQ((MailCredentials{"anna", "pw"}).description(), "MailCredentials(username: anna, password: <dold>)");
}

}  // namespace
}  // namespace corvane
