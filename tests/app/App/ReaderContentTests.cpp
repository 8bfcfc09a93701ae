// The reader's body choice, remote-content permission, inline parts and quarantined copies, over a
// started model on a seeded database.
#include "App/AppModel.h"
#include "App/Reader/ReaderContent.h"
#include "Attachments/AttachmentQuarantine.h"
#include "Platform/Log.h"
#include "Privacy/HTMLSanitizer.h"
#include "QtEventLoop.h"
#include "StartedModel.h"
#include "Storage/AttachmentStore.h"
#include "Storage/MessageStore.h"
#include "Storage/ReaderStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace corvane::testing {
namespace {

using PlainReason = ReaderBody::PlainReason;

// Gives the tests a started model with one account and its inbox, and turns the reader's callback
// methods into calls that return their answer.
class ReaderContentTest : public StartedModel {
protected:
    void SetUp() override
    {
        startModel({.attachmentCache = "cache"});
        account = addAccount("me@example.com");
        inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
    }

    ReaderContent& reader() { return model->reader(); }

    // A stored message with that HTML body (none for nothing), read back as the reader gets it.
    Message messageWithHTML(const std::optional<std::string>& html)
    {
        const std::int64_t id = addMessage(account, inbox, [&](Message& message) {
            // Without HTML the key is left unset, which is what makes the reader answer noHTML for
            // such a message.
            if (html) {
                message.htmlBlob = store->blobs().put(toBytes(*html));
            }
        });
        return *MessageStore(*store).message(id);
    }

    // The defaults are the strictest HTML rendering: remote content blocked and no wish for plain
    // text. Tests name just the argument they loosen.
    ReaderBody render(const Message& message, bool allowRemote = false, bool preferPlain = false)
    {
        return answerOf<ReaderBody>(
            [&](auto done) { reader().renderBody(message, allowRemote, preferPlain, nullptr, done); });
    }

    // Waits for the allow list to be written and read again.
    void settleReader()
    {
        // The work comes first and the events after it, so that anything the finished work has
        // posted to the event loop is handled before the test looks.
        reader().waitForWork();
        processPendingEvents();
    }

    std::int64_t account = 0;
    std::int64_t inbox = 0;
};

TEST_F(ReaderContentTest, RenderChoosesHTMLOrPlainTextByReason)
{
    // One image measures 1 by 1 and counts as a tracker, the other has no size and counts as
    // ordinary remote content. Blocking therefore gives 1 in both counters below.
    const std::string tracked = "<p>Hej</p><img src=\"https://t.example/open.gif\" width=\"1\" height=\"1\"><img "
                                "src=\"https://cdn.example/a.png\">";
    const Message withHTML = messageWithHTML(tracked);
    const Message withoutHTML = messageWithHTML(std::nullopt);
    // One byte over the limit and nothing but letters, so size alone gets it refused.
    const Message tooLarge = messageWithHTML(std::string(HTMLSanitizer::maxInputBytes + 1, 'a'));
    // Still carries a key, but one with no blob behind it. The reader must treat that like a
    // message without HTML instead of failing.
    Message missingBlob = withHTML;
    missingBlob.htmlBlob = std::string(64, 'f');

    // This message has usable HTML, so the plain answer comes from the preferPlain argument alone.
    EXPECT_EQ(render(withHTML, false, true), ReaderBody::plain(PlainReason::userChoice));
    EXPECT_EQ(render(withoutHTML), ReaderBody::plain(PlainReason::noHTML));
    EXPECT_EQ(render(missingBlob), ReaderBody::plain(PlainReason::noHTML));
    EXPECT_EQ(render(tooLarge), ReaderBody::plain(PlainReason::unsafe));

    const ReaderBody blocked = render(withHTML);
    ASSERT_TRUE(blocked.sanitized());
    EXPECT_EQ(blocked.sanitized()->trackersBlocked, 1);
    EXPECT_EQ(blocked.sanitized()->remoteBlocked, 1);
    // The reader passes on the sanitizer's result unchanged, for the same text and the same remote
    // flag.
    EXPECT_EQ(*blocked.sanitized(), HTMLSanitizer::sanitize(tracked, false));
    // Read before the next render, so the total covers a single sanitized rendering. The plain
    // answers above added nothing to it.
    EXPECT_EQ(ReaderStore(*store).trackersBlockedTotal(), 1);
    const ReaderBody allowed = render(withHTML, true);
    ASSERT_TRUE(allowed.sanitized());
    EXPECT_EQ(allowed.sanitized()->remoteBlocked, 0);
}

TEST_F(ReaderContentTest, RenderingAMessageWithoutIdRecordsNoPrivacyCounts)
{
    Message unsaved = messageWithHTML("<img src=\"https://t.example/open.gif\" width=\"1\" height=\"1\">");
    // The HTML stays stored and renders as usual. With an id, the same tracker would have raised
    // the total to 1, as in the test above.
    unsaved.id.reset();
    ASSERT_TRUE(render(unsaved).sanitized());
    EXPECT_EQ(ReaderStore(*store).trackersBlockedTotal(), 0);
}

TEST(ReaderContentWithoutStore, PlainTextIsAnsweredBeforeTheDatabaseIsOpen)
{
    // This test has no fixture to start a model, so it sets up the application itself before using
    // the reader.
    ensureApplication();
    ReaderContent reader({.store = []() -> const MailStore* { return nullptr; },
        .mail = [] { return nullptr; },
        .attachmentCache = [] { return std::optional<std::filesystem::path>(); }});
    // The message has a blob key, so the second answer's noHTML stems from the absent store and
    // not from the message. The first answer shows that the user's choice is looked at before
    // that.
    const Message message{.id = 1, .htmlBlob = std::string(64, 'a')};
    const ReaderBody userChoice
        = answerOf<ReaderBody>([&](auto done) { reader.renderBody(message, false, true, nullptr, done); });
    const ReaderBody noStore
        = answerOf<ReaderBody>([&](auto done) { reader.renderBody(message, false, false, nullptr, done); });
    EXPECT_EQ(userChoice, ReaderBody::plain(PlainReason::userChoice));
    EXPECT_EQ(noStore, ReaderBody::plain(PlainReason::noHTML));
    // Allowing without a store changes nothing but still tells the readers.
    reader.allowImages("a@example.com", RemoteContentScope::domain);
    EXPECT_EQ(reader.remoteAllowRevision(), 1);
    // A different id but the same sender: permission could come from a sender rule alone, and none
    // was kept.
    EXPECT_FALSE(reader.imagePermission(Message{.id = 2, .fromAddr = "a@example.com"}).allowed);
}

TEST_F(ReaderContentTest, PermissionFollowsShownMessagesAndTheStoredRulesWithOneRevision)
{
    // The copies below keep this id and differ in sender, so showing images for the id covers
    // fromNews as well, whatever its address.
    const Message news = messageWithHTML(std::nullopt);
    Message fromNews = news;
    fromNews.fromAddr = "Anna@Nyheter.Example";
    Message colleague = news;
    colleague.fromAddr = "bo@NYHETER.example";
    // Another message, whose images were not shown.
    Message stranger = news;
    stranger.id = *news.id + 1;
    stranger.fromAddr = "eve@other.example";

    EXPECT_EQ(reader().imagePermission(fromNews), ImagePermission{});
    reader().showImages(*news.id);
    EXPECT_EQ(reader().imagePermission(fromNews), (ImagePermission{.allowed = true, .bySender = false, .domain = {}}));
    // Showing one message's images leaves the revision alone, as it counts changes to the sender
    // rules.
    EXPECT_EQ(reader().remoteAllowRevision(), 0);

    // A domain rule written in capitals covers every address of the domain, and names it.
    reader().allowImages(fromNews.fromAddr, RemoteContentScope::domain);
    settleReader();
    EXPECT_EQ(reader().remoteAllowRevision(), 1);
    // The message's own choice from above still holds, yet the sender rule is the one reported.
    // The domain comes back in lower case, as it is stored after an @.
    const ImagePermission byDomain{.allowed = true, .bySender = true, .domain = "nyheter.example"};
    EXPECT_EQ(reader().imagePermission(colleague), byDomain);
    EXPECT_FALSE(reader().imagePermission(stranger).allowed);
    EXPECT_EQ(ReaderStore(*store).remoteContentAllowList(), std::vector<std::string>{"@nyheter.example"});

    // Without a domain there is nothing to allow by domain; the revision still rises.
    reader().allowImages("postmaster", RemoteContentScope::domain);
    settleReader();
    EXPECT_EQ(reader().remoteAllowRevision(), 2);
    EXPECT_EQ(ReaderStore(*store).remoteContentAllowList(), std::vector<std::string>{"@nyheter.example"});

    reader().allowImages(stranger.fromAddr, RemoteContentScope::address);
    settleReader();
    // An address rule sets bySender but leaves the domain empty, which tells it apart from a
    // domain rule.
    EXPECT_EQ(reader().imagePermission(stranger), (ImagePermission{.allowed = true, .bySender = true, .domain = {}}));

    // Revoking takes both rules of the sender and this message's own choice.
    reader().revokeImages(fromNews.fromAddr, *news.id);
    settleReader();
    // Three calls to allowImages, including the one without a domain, and one to revokeImages make
    // 4.
    EXPECT_EQ(reader().remoteAllowRevision(), 4);
    EXPECT_EQ(reader().imagePermission(fromNews), ImagePermission{});
    EXPECT_EQ(ReaderStore(*store).remoteContentAllowList(), std::vector<std::string>{"eve@other.example"});
}

TEST_F(ReaderContentTest, TheStoredListIsReadAtStart)
{
    // Written straight to the store, so the running model is not told. It takes a new model to
    // pick the rule up, and the capitals in the sender below must still match.
    ReaderStore(*store).allowRemoteContent("friend@example.com", ReaderStore::RemoteContentScope::address);
    model.reset();
    startModel({.attachmentCache = "cache"});
    settleReader();
    EXPECT_TRUE(reader().imagePermission(Message{.id = 7, .fromAddr = "FRIEND@example.com"}).bySender);
}

// Adds a message with three parts: an inline logo and a PDF whose bytes are stored, and a photo
// known by its description alone. Tests index parts in that order.
class ReaderPartsTest : public ReaderContentTest {
protected:
    void SetUp() override
    {
        ReaderContentTest::SetUp();
        message = messageWithHTML("<img src=\"cid:logo@example.com\">");
        AttachmentStore(*store).saveAttachmentInfo(*message.id,
            {GmailMapping::AttachmentInfo{.partId = "2",
                 .filename = "logo.png",
                 .mimeType = "IMAGE/PNG",
                 .contentId = "Logo@Example.com",
                 .isInline = true},
                GmailMapping::AttachmentInfo{
                    .partId = "3", .filename = "=?utf-8?q?offert=2Epdf?=", .mimeType = "application/pdf"},
                GmailMapping::AttachmentInfo{.partId = "4",
                    .filename = "photo.jpg",
                    .mimeType = "image/jpeg",
                    .contentId = "photo@example.com"}});
        // The first reading supplies the ids under which the bytes are saved. The second, after
        // saving, gives tests the parts as they then stand.
        parts = answerOf<std::vector<Attachment>>([&](auto done) { reader().attachments(*message.id, nullptr, done); });
        ASSERT_EQ(parts.size(), 3U);
        ReaderStore(*store).saveAttachmentData(*parts[0].id, toBytes("png bytes"));
        ReaderStore(*store).saveAttachmentData(*parts[1].id, toBytes("%PDF-1.7"));
        parts = answerOf<std::vector<Attachment>>([&](auto done) { reader().attachments(*message.id, nullptr, done); });
    }

    std::optional<InlineImage> inlineImage(const QString& contentId)
    {
        return answerOf<std::optional<InlineImage>>(
            [&](auto done) { reader().inlineImage(*message.id, account, contentId, nullptr, done); });
    }

    AsyncResult<std::filesystem::path> quarantined(const Attachment& attachment)
    {
        return answerOf<AsyncResult<std::filesystem::path>>(
            [&](auto done) { reader().quarantinedFile(attachment, account, nullptr, done); });
    }

    // Calling value() on a failed result throws its error, and a filesystem error yields its code.
    // Success and other errors both give the zero errc, so neither can pass for a named one.
    static std::errc errorOf(const AsyncResult<std::filesystem::path>& result)
    {
        try {
            result.value();
        } catch (const std::filesystem::filesystem_error& error) {
            return static_cast<std::errc>(error.code().value());
        } catch (...) {
        }
        return std::errc{};
    }

    Message message;
    std::vector<Attachment> parts;
};

TEST_F(ReaderPartsTest, InlinePartsAreFoundWithoutRegardToCase)
{
    const std::optional<InlineImage> logo = inlineImage(QStringLiteral("logo@EXAMPLE.com"));
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->data, QByteArray("png bytes"));
    EXPECT_EQ(logo->mimeType, QStringLiteral("IMAGE/PNG"));
    EXPECT_FALSE(inlineImage(QStringLiteral("nobody@example.com")));
    // Not stored, and there is no engine to fetch it with.
    EXPECT_FALSE(inlineImage(QStringLiteral("photo@example.com")));
}

TEST_F(ReaderPartsTest, AQuarantinedCopyIsWrittenUnderTheCacheOrRefused)
{
    const AsyncResult<std::filesystem::path> copy = quarantined(parts[1]);
    ASSERT_TRUE(copy.succeeded()) << Log::describe(copy.error());
    // Each attachment gets a folder named by its id, so equal file names from different
    // attachments do not collide.
    EXPECT_EQ(copy.value().parent_path(), folder.path() / "cache" / std::to_string(*parts[1].id));
    // The stored name is a MIME encoded word in which =2E stands for the dot, so offert=2Epdf
    // becomes offert.pdf.
    EXPECT_EQ(copy.value().filename(), "offert.pdf");
    EXPECT_TRUE(AttachmentQuarantine::isQuarantined(copy.value()));

    // This part's bytes are stored, so the missing id alone causes the refusal.
    Attachment unsaved = parts[1];
    unsaved.id.reset();
    EXPECT_EQ(errorOf(quarantined(unsaved)), std::errc::no_such_file_or_directory);
    // The fetch fails: no stored bytes and no engine.
    EXPECT_FALSE(quarantined(parts[2]).succeeded());
}

}  // namespace
}  // namespace corvane::testing
