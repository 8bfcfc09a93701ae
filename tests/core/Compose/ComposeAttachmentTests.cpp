/*
 * Exercises the files behind a draft: attached copies, inline images and pasted pictures, and when
 * they appear on disk and leave it again. The tests store a draft, open a controller on it and
 * change it through the controller or the fake editor's document. Delayed saves wait on the
 * fixture's scheduler, so a test advances that, or calls save or send, before it reads the row
 * back with reload. The checks compare the controller's list, the stored row and the disk.
 */
#include "ComposeSessionTest.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;

class ComposeAttachmentTest : public testing::ComposeSessionTest {
protected:
    static std::string contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(ComposeAttachmentTest, AddsCopiesInFoldersOfTheirOwnAndRemovesThem)
{
    const auto draft = newDraft();
    const auto controller = open(*draft.id);
    const auto report = file("rapport.pdf", "%PDF-1.4");
    // The same file twice gives two attachments, and the path that leads nowhere sets the error
    // without stopping the other three. The third name begins with a right-to-left override and a
    // dot; both are stripped, which leaves "hidden".
    controller->addFiles({report, report, file("\u202E.hidden", "x"), folder.path() / "missing.txt"}, false);
    EXPECT_EQ(controller->errorKey(), "compose.error.attachment") << "the missing file";
    const auto& added = controller->attachments();
    ASSERT_EQ(added.size(), 3u);
    EXPECT_NE(added[0].id, added[1].id);
    EXPECT_NE(std::filesystem::path(added[0].path).parent_path(), std::filesystem::path(added[1].path).parent_path());
    EXPECT_EQ(added[0].mimeType, "application/pdf");
    EXPECT_EQ(added[0].size, 8);
    EXPECT_EQ(added[2].filename, "hidden");
    EXPECT_EQ(contents(added[1].path), "%PDF-1.4");
    // Two copies of 8 bytes and one of 1 byte.
    EXPECT_EQ(controller->totalAttachmentBytes(), 17);
    scheduler.advance(1200ms);
    EXPECT_EQ(reload(*draft.id)->attachments, added);
    EXPECT_TRUE(reload(*draft.id)->filesDirectory);

    // Passed as the session passes it: an element of the list the removal replaces.
    const auto removed = added[0];
    controller->removeAttachment(controller->attachments().front());
    EXPECT_EQ(controller->attachments().size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(removed.path)) << "the stored draft still lists it";
    // A removal is saved after 0.3 seconds, not the usual 1.2, and the file goes only behind that
    // save. Deleting it earlier would leave a stored draft that lists a file no longer there.
    scheduler.advance(300ms);
    EXPECT_EQ(reload(*draft.id)->attachments.size(), 2u) << "saved soon, with upload";
    EXPECT_EQ(host.kicks.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(removed.path)) << "gone once the save without it committed";

    // A file no save has listed yet goes at once.
    controller->addFiles({report}, false);
    const auto unsaved = controller->attachments().back();
    controller->removeAttachment(controller->attachments().back());
    EXPECT_FALSE(std::filesystem::exists(unsaved.path));
}

TEST_F(ComposeAttachmentTest, ImagesGoInlineOnlyInRichTextAndShowAtMost480Wide)
{
    const auto draft = newDraft();
    const auto controller = open(*draft.id);
    controller->addFiles({png("wide.png", 960, 300), png("small.png", 100, 50), file("note.txt", "x")}, true);
    EXPECT_EQ(controller->attachments().size(), 1u) << "a text file is an attachment";
    ASSERT_EQ(controller->inlineImages().size(), 2u);
    // 960 by 300 is halved to 480 by 150, which keeps the proportions; 100 by 50 is under the
    // limit and is not enlarged.
    EXPECT_EQ(editor.shownSizes, (std::vector<std::pair<int, int>>{{480, 150}, {100, 50}}));
    for (const auto& [key, image] : controller->inlineImages()) {
        EXPECT_EQ(image.id, key);
        EXPECT_TRUE(image.contentId->ends_with("@corvane"));
    }
    ASSERT_TRUE(controller->save(false));
    const auto saved = *reload(*draft.id);
    EXPECT_EQ(saved.attachments.size(), 3u);
    // wide.png was added first, so finding small.png at index 1 shows the sort by name and not the
    // order of adding.
    EXPECT_EQ(saved.attachments[1].filename, "small.png") << "inline images after the files, by name";
    EXPECT_NE(saved.bodyHtml->find("cid:" + *saved.attachments[1].contentId), std::string::npos);

    const auto plain = newDraft({.isPlain = true});
    const auto plainController = open(*plain.id);
    plainController->addFiles({png("p.png", 10, 10)}, true);
    EXPECT_EQ(plainController->attachments().size(), 1u) << "plain text takes no inline images";
}

TEST_F(ComposeAttachmentTest, PastedImagesAndImagesBroughtBackByUndoAreStoredAgain)
{
    const auto draft = newDraft();
    const auto controller = open(*draft.id);
    // Pasted image data: no key, no name.
    RichBodyBuilder pasted;
    pasted.append("Bild:\n", {});
    pasted.appendImage({std::nullopt, "", Bytes{std::byte{1}, std::byte{2}}}, {});
    editor.document = pasted.take();
    // The save gives the keyless image a file, a name and an id, and writes that id into the
    // editor's document as the image's key.
    ASSERT_TRUE(controller->save(false));
    ASSERT_EQ(controller->inlineImages().size(), 1u);
    const auto first = controller->inlineImages().begin()->second;
    EXPECT_EQ(first.filename, "bild.png");
    EXPECT_EQ(first.mimeType, "image/png");
    EXPECT_EQ(first.size, 2);
    EXPECT_EQ(editor.document.paragraphs[1].runs[0].image->key, first.id);

    // The user deletes the image, the draft saves, and an undo brings the image back.
    const RichBody withImage = editor.document;
    // The copy taken above already carries the key from the first save. The undo therefore brings
    // back an image whose key is no longer among the inline images, and the save has to store it
    // anew under another id.
    editor.document = RichBody::fromText("Bild:");
    ASSERT_TRUE(controller->save(false));
    EXPECT_TRUE(controller->inlineImages().empty());
    EXPECT_TRUE(reload(*draft.id)->attachments.empty());
    EXPECT_TRUE(std::filesystem::exists(first.path)) << "kept until the draft is finished";
    editor.document = withImage;
    ASSERT_TRUE(controller->save(false));
    ASSERT_EQ(controller->inlineImages().size(), 1u);
    const auto again = controller->inlineImages().begin()->second;
    EXPECT_NE(again.id, first.id);
    EXPECT_NE(again.contentId, first.contentId);
    EXPECT_EQ(contents(again.path), std::string("\x01\x02", 2));
    const auto saved = *reload(*draft.id);
    ASSERT_EQ(saved.attachments.size(), 1u);
    EXPECT_NE(saved.bodyHtml->find("cid:" + *again.contentId), std::string::npos)
        << "the image is not dropped from the mail";

    controller->discard();
    EXPECT_FALSE(std::filesystem::exists(first.path)) << "the draft's folder goes with it";
}

TEST_F(ComposeAttachmentTest, AStoredPathNeverLeadsAFileOperationOutOfTheDraftsOwnFolder)
{
    const auto victim = folder.path() / "victim";
    const auto precious = victim / "precious.txt";
    std::filesystem::create_directories(victim);
    std::ofstream(precious) << "keep";
    const auto drafts = folder.path() / "drafts";
    std::filesystem::create_directories(drafts / "other" / "nested");
    // One folder lies outside the drafts folder, the other inside it but a level too deep to be a
    // draft's own. Within the loop, stored is this path and hides the fixture's compose store of
    // the same name.
    for (const auto& stored : {victim, drafts / "other" / "nested"}) {
        SCOPED_TRACE(stored.string());
        const auto draft = newDraft({.attachments = {{"A", "precious.txt", "text/plain", std::nullopt,
                                         precious.string(), 4}},
            .filesDirectory = stored.string()});
        const auto controller = open(*draft.id);
        // The file does exist; it counts as missing because its path is outside the draft's own
        // folder.
        EXPECT_TRUE(controller->isMissing(controller->attachments().front())) << "sending could not read it";

        controller->addFiles({file("new.txt", "x")}, false);
        ASSERT_EQ(controller->attachments().size(), 2u);
        // A copy lies at drafts / draft folder / attachment folder / file name, so two steps up
        // reach the draft's folder and three reach drafts.
        const auto copy = std::filesystem::path(controller->attachments().back().path);
        EXPECT_EQ(copy.parent_path().parent_path().parent_path(), drafts) << "a folder of its own";
        EXPECT_NE(copy.parent_path().parent_path(), stored);
        scheduler.advance(1200ms);
        EXPECT_EQ(reload(*draft.id)->filesDirectory, copy.parent_path().parent_path().string());

        // The front entry is the one that points at precious.txt. Removing an attachment and
        // discarding a draft both delete files, so both are tried before the file is looked for.
        controller->removeAttachment(controller->attachments().front());
        scheduler.advance(300ms);
        EXPECT_EQ(reload(*draft.id)->attachments.size(), 1u);
        controller->discard();
        EXPECT_TRUE(std::filesystem::exists(precious));
        EXPECT_TRUE(std::filesystem::exists(drafts / "other" / "nested"));
        EXPECT_FALSE(std::filesystem::exists(copy));
    }
}

TEST_F(ComposeAttachmentTest, AKillBetweenARemovalAndItsSaveLeavesADraftThatSends)
{
    const auto draft = newDraft({.to = {{.name = std::nullopt, .address = "bo@example.com"}}});
    const auto controller = open(*draft.id);
    controller->addFiles({file("rapport.pdf", "%PDF"), file("bilaga.txt", "x")}, false);
    scheduler.advance(1200ms);
    const auto removed = controller->attachments().front();

    // The child gets its own copy of the controller, so the removal and its waiting save exist in
    // the child's memory alone. It dies before its scheduler runs that save, and the parent then
    // checks what is left in the store and on disk.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        controller->removeAttachment(controller->attachments().front());
        kill(getpid(), SIGKILL);
        // Reached only if the kill fails. The child then ends without running on through the rest
        // of the test, and the parent's signal check fails.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(reload(*draft.id)->attachments.size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(removed.path)) << "the stored draft still lists it";
    std::exception_ptr refusal;
    std::int64_t queued = 0;
    // Sends straight through the store, without the controller. The answer has to arrive before
    // the call returns, since the checks below read what it left.
    stored.sendDraft(*draft.id, 0, std::nullopt, std::nullopt, clock->now(),
        [&](std::int64_t opId, std::exception_ptr error) {
            queued = opId;
            refusal = error;
        });
    EXPECT_FALSE(refusal);
    EXPECT_NE(queued, 0);
}

TEST_F(ComposeAttachmentTest, ADraftListingAMissingFileOpensAndSendsOnceItIsRemoved)
{
    const auto draft = newDraft({.to = {{.name = std::nullopt, .address = "bo@example.com"}}});
    auto controller = open(*draft.id);
    controller->addFiles({file("rapport.pdf", "%PDF"), file("bilaga.txt", "x")}, false);
    scheduler.advance(1200ms);
    std::filesystem::remove(controller->attachments().front().path);
    controller.reset();

    controller = open(*draft.id);
    ASSERT_TRUE(controller);
    ASSERT_EQ(controller->attachments().size(), 2u);
    EXPECT_TRUE(controller->isMissing(controller->attachments()[0]));
    EXPECT_FALSE(controller->isMissing(controller->attachments()[1]));
    // True gets past the question about the sender, but not past a missing file.
    EXPECT_FALSE(controller->send(true));
    EXPECT_EQ(controller->errorKey(), "compose.error.attachmentMissing");
    EXPECT_TRUE(host.queued.empty());

    controller->removeAttachment(controller->attachments().front());
    // No time passes after the removal, so its delayed save has not run; the send itself has to
    // store the shorter list.
    ASSERT_TRUE(controller->send(true));
    ASSERT_EQ(host.queued.size(), 1u);
    EXPECT_EQ(reload(*draft.id)->attachments.size(), 1u);
}

}  // namespace
}  // namespace corvane
