/*
 * Checks how a draft is written to and read from its database row, and how it turns into an
 * outgoing message. One sample draft with distinct values feeds both parts, so a field that gets
 * lost or swapped shows up in a comparison. Some tests go past the encoder and look at the raw
 * column text or write it themselves, because the stored form has to stay readable for rows that
 * already exist.
 */
#include "Compose/Draft.h"
#include "Compose/DraftRecords.h"
#include "Compose/DraftStore.h"
#include "ComposeStoreTest.h"
#include "Database/RecordDecodingError.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>

namespace corvane {
namespace {

using namespace std::chrono;

class DraftTest : public testing::ComposeStoreTest {
protected:
    // Every field set, so a column that is not written or read back shows.
    Draft fullDraft(std::int64_t accountId)
    {
        // The values probe edge cases. The rich body has a zero byte in the middle, so its length
        // of 9 is given explicitly. The cc name is absent and the bcc name empty, which must stay
        // distinct. The extra millisecond in createdAt shows whether fractions of a second
        // survive.
        return Draft{
            .accountId = accountId,
            .fromEmail = "asa@example.se",
            .fromName = "Åsa Berg",
            .to = {{.name = "Bo", .address = "bo@example.com"}},
            .cc = {{.name = std::nullopt, .address = "cy@example.com"}},
            .bcc = {{.name = "", .address = "dag@example.com"}},
            .subject = "Re: Rapport",
            .bodyText = "Hej Bo",
            .bodyHtml = "<p>Hej Bo</p><img src=\"cid:c1@corvane\">",
            .bodyRich = toBytes(std::string("rich\0body", 9)),
            .isPlain = false,
            .kind = ComposeKind::replyAll,
            .parentMessageId = std::nullopt,
            .inReplyTo = "<p@example.com>",
            .references = "<r@example.com> <p@example.com>",
            .attachments = {{.id = "a1",
                                .filename = "rapport.pdf",
                                .mimeType = "application/pdf",
                                .contentId = std::nullopt,
                                .path = "/data/drafts/x/1/rapport.pdf",
                                .size = 1200},
                {.id = "a2",
                    .filename = "bild.png",
                    .mimeType = "image/png",
                    .contentId = "c1@corvane",
                    .path = "/data/drafts/x/2/bild.png",
                    .size = 10}},
            .filesDirectory = "/data/drafts/x",
            .remoteId = "r-1",
            .remoteAccountId = accountId,
            .state = Draft::State::sending,
            .createdAt = sys_days{2026y / 1 / 5} + 9h + 1ms,
            .updatedAt = sys_days{2026y / 1 / 5} + 9h + 30s,
        };
    }
};

TEST_F(DraftTest, SavingAndLoadingGivesAnEqualDraft)
{
    const auto account = addAccount("asa@example.se");
    const Draft stored = storedDraft(fullDraft(account));
    ASSERT_TRUE(stored.id);
    EXPECT_EQ(DraftStore(store).draft(*stored.id), stored);
    // An id without a row gives no draft, not an error.
    EXPECT_EQ(DraftStore(store).draft(*stored.id + 1), std::nullopt);

    // The stored forms: raw enumeration strings, compact JSON lists with their keys sorted.
    EXPECT_EQ(integer("SELECT count(*) FROM draft WHERE kind = 'replyAll' AND state = 'sending'"), 1);
    // The column is compared as text, so key order and spacing count. The first attachment has no
    // content id, and its key is left out, not written as null.
    EXPECT_EQ(
        integer("SELECT count(*) FROM draft WHERE attachments = "
                "'[{\"filename\":\"rapport.pdf\",\"id\":\"a1\",\"mimeType\":\"application/pdf\","
                "\"path\":\"/data/drafts/x/1/rapport.pdf\",\"size\":1200},"
                "{\"contentId\":\"c1@corvane\",\"filename\":\"bild.png\",\"id\":\"a2\",\"mimeType\":\"image/png\","
                "\"path\":\"/data/drafts/x/2/bild.png\",\"size\":10}]'"),
        1);
}

TEST_F(DraftTest, AttachmentsNeedEveryKeyButTheContentId)
{
    const auto account = addAccount("asa@example.se");
    const auto id = *storedDraft(Draft{.accountId = account, .fromEmail = "asa@example.se"}).id;
    // Writes the JSON straight into the column, so the decoder meets forms that the encoder would
    // not produce.
    const auto setAttachments = [&](const std::string& json) {
        write([&](Connection& db) { db.execute("UPDATE draft SET attachments = ? WHERE id = ?", json, id); });
    };

    setAttachments("[]");
    EXPECT_TRUE(DraftStore(store).draft(id)->attachments.empty());
    // A missing contentId reads as no value, the counterpart of the encoder leaving the key out.
    setAttachments(R"([{"id":"a","filename":"f","mimeType":"text/plain","path":"/p","size":3}])");
    EXPECT_EQ(DraftStore(store).draft(id)->attachments,
        (std::vector<DraftAttachment>{{.id = "a",
            .filename = "f",
            .mimeType = "text/plain",
            .contentId = std::nullopt,
            .path = "/p",
            .size = 3}}));
    // One element without a size spoils the whole row.
    setAttachments(R"([{"id":"a","filename":"f","mimeType":"text/plain","path":"/p","size":3},)"
                   R"({"id":"b","filename":"g","mimeType":"text/plain","path":"/q"}])");
    // Loading throws and does not skip the broken element, so an attachment cannot silently drop
    // out of a draft.
    EXPECT_THROW(DraftStore(store).draft(id), RecordDecodingError);
}

// The stored strings are matched with case, and an unknown one gives no value. The string for
// newMessage is "new", not the enumerator's name, so renaming an enumerator must not change what
// is stored.
TEST_F(DraftTest, KindAndStateConvertOnlyFromTheirExactStrings)
{
    EXPECT_EQ(toString(ComposeKind::newMessage), "new");
    EXPECT_EQ(enumFromString<ComposeKind>("replyAll"), ComposeKind::replyAll);
    EXPECT_EQ(enumFromString<ComposeKind>("replyall"), std::nullopt);
    EXPECT_EQ(enumFromString<Draft::State>("sending"), Draft::State::sending);
    EXPECT_EQ(enumFromString<Draft::State>("Editing"), std::nullopt);
}

TEST(DraftFrom, AnEmptyNameMeansNone)
{
    EXPECT_EQ((Draft{.fromEmail = "a@b.se", .fromName = ""}.from()), (EmailAddress{std::nullopt, "a@b.se"}));
    // Only an empty name counts as none. The surrounding spaces show that from() does not trim.
    EXPECT_EQ((Draft{.fromEmail = "a@b.se", .fromName = " Åsa "}.from()), (EmailAddress{" Åsa ", "a@b.se"}));
}

TEST_F(DraftTest, OutgoingCarriesTheDraftAndAFreshMessageId)
{
    const Draft draft = storedDraft(fullDraft(addAccount("asa@example.se")));
    const auto date = sys_days{2026y / 3 / 1} + 10h;
    const MIME::OutgoingMessage message = draft.outgoing(date);

    EXPECT_EQ(message.from, (EmailAddress{"Åsa Berg", "asa@example.se"}));
    EXPECT_EQ(message.to, draft.to);
    EXPECT_EQ(message.cc, draft.cc);
    EXPECT_EQ(message.bcc, draft.bcc);
    EXPECT_EQ(message.subject, draft.subject);
    EXPECT_EQ(message.body, draft.bodyText);
    EXPECT_EQ(message.htmlBody, draft.bodyHtml);
    // Name, type, path and content id go over to the message. The attachment's own id and size
    // stay behind in the draft.
    EXPECT_EQ(message.attachments,
        (std::vector<MIME::OutgoingAttachment>{
            {.filename = "rapport.pdf", .mimeType = "application/pdf", .path = "/data/drafts/x/1/rapport.pdf"},
            {.filename = "bild.png",
                .mimeType = "image/png",
                .contentId = "c1@corvane",
                .path = "/data/drafts/x/2/bild.png"}}));
    EXPECT_EQ(message.inReplyTo, draft.inReplyTo);
    EXPECT_EQ(message.references, draft.references);
    EXPECT_EQ(message.date, date);
    EXPECT_EQ(message.draftId, draft.id);
    // A message built from a draft carries no schedule, so one has to be set afterwards if it is
    // wanted.
    EXPECT_EQ(message.scheduledAt, std::nullopt);
    EXPECT_EQ(message.providerScheduled, std::nullopt);
    // The id is 36 hexadecimal digits and hyphens, followed by the domain of the sender's address.
    EXPECT_TRUE(std::regex_match(message.messageId, std::regex("<[0-9a-f-]{36}@example\\.se>"))) << message.messageId;
    // Even with the same date, each call makes a new message id. Code that needs the id later must
    // keep the message and not call outgoing again.
    EXPECT_NE(draft.outgoing(date).messageId, message.messageId);
}

TEST_F(DraftTest, APlainDraftSendsNoHtmlAndNoInlineIds)
{
    Draft draft = fullDraft(addAccount("asa@example.se"));
    // The draft still holds its HTML body and the image's content id, so it is this flag alone
    // that leaves them out of the message.
    draft.isPlain = true;
    const MIME::OutgoingMessage message = draft.outgoing(sys_days{2026y / 3 / 1});
    EXPECT_EQ(message.htmlBody, std::nullopt);
    ASSERT_EQ(message.attachments.size(), 2u);
    // Without HTML nothing can refer to the image by its content id. It is still sent, as an
    // ordinary attachment with the same path.
    EXPECT_EQ(message.attachments[1].contentId, std::nullopt);
    EXPECT_EQ(message.attachments[1].path, "/data/drafts/x/2/bild.png");
}

}  // namespace
}  // namespace corvane
