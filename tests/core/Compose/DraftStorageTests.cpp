#include "Compose/DraftStore.h"
#include "ComposeStoreTest.h"
#include "Database/DatabaseError.h"
#include "Storage/StorageLocation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace corvane {
namespace {

namespace fs = std::filesystem;
using State = QueuedAction::State;

class DraftStorageTest : public testing::ComposeStoreTest {
protected:
    void SetUp() override
    {
        accountA = addAccount("asa@example.se");
        accountB = addAccount("asa@gmail.com", AccountKind::gmail);
    }

    Draft draftOn(std::int64_t accountId)
    {
        return Draft{.accountId = accountId,
            .fromEmail = "asa@example.se",
            .to = {{.name = std::nullopt, .address = "bo@example.com"}},
            .createdAt = clock->now(),
            .updatedAt = clock->now()};
    }

    // A files folder as the compose side makes it: under the drafts folder, holding a file.
    fs::path filesFolder(const std::string& name)
    {
        const fs::path directory = draftsFolder() / name;
        fs::create_directories(directory / "1");
        std::ofstream(directory / "1" / "rapport.pdf") << "%PDF";
        return directory;
    }

    fs::path draftsFolder() const { return StorageLocation{folder.path()}.draftsDirectory(); }

    std::int64_t accountA = 0;
    std::int64_t accountB = 0;
};

TEST_F(DraftStorageTest, SentDraftGoesWithItsUploadsServerCopyAndFiles)
{
    const fs::path files = filesFolder("d1");
    Draft draft = draftOn(accountB);
    draft.remoteId = "r-old";
    draft.remoteAccountId = accountA;
    draft.filesDirectory = files.string();
    const auto id = *storedDraft(draft).id;
    const auto other = *storedDraft(draftOn(accountA)).id;

    queue(accountB, MailAction::saveDraft(id), State::pending);
    const auto running = queue(accountB, MailAction::saveDraft(id), State::running);
    queue(accountB, MailAction::saveDraft(id), State::failed);
    const auto otherUpload = queue(accountA, MailAction::saveDraft(other));
    const auto unrelated = queue(accountB, MailAction::setSeen(true));

    DraftStore(store).draftWasSent(id);

    EXPECT_EQ(DraftStore(store).draft(id), std::nullopt);
    EXPECT_TRUE(DraftStore(store).draft(other));
    const auto rows = queueRows();
    ASSERT_EQ(rows.size(), 4u);
    // The running upload stays: the runner reports back through draftWasUploaded.
    EXPECT_EQ(rows[0].id, running);
    EXPECT_EQ(rows[1].id, otherUpload);
    EXPECT_EQ(rows[2].id, unrelated);
    auto deletion = rows[3];
    deletion.id = std::nullopt;
    EXPECT_EQ(deletion, draftRow(accountA, MailAction::deleteDraft("r-old")));
    EXPECT_FALSE(fs::exists(files));
    EXPECT_TRUE(fs::exists(draftsFolder()));
}

TEST_F(DraftStorageTest, AServerCopyIsDeletedOnlyWhenItsAccountIsKnown)
{
    Draft draft = draftOn(accountA);
    draft.remoteId = "r-1";
    DraftStore(store).draftWasSent(*storedDraft(draft).id);
    EXPECT_TRUE(queueRows().empty());

    draft.remoteId = std::nullopt;
    draft.remoteAccountId = accountA;
    DraftStore(store).draftWasSent(*storedDraft(draft).id);
    EXPECT_TRUE(queueRows().empty());
    EXPECT_EQ(integer("SELECT count(*) FROM draft"), 0);
}

TEST_F(DraftStorageTest, AMissingDraftFinishesWithoutErrorOrWrites)
{
    const auto upload = queue(accountA, MailAction::saveDraft(99));
    EXPECT_NO_THROW(DraftStore(store).draftWasSent(99));
    ASSERT_EQ(queueRows().size(), 1u);
    EXPECT_EQ(queueRows()[0].id, upload);
}

TEST_F(DraftStorageTest, AFailedFinishTouchesNeitherRowsNorFiles)
{
    const fs::path files = filesFolder("d1");
    Draft draft = draftOn(accountA);
    draft.filesDirectory = files.string();
    draft.remoteId = "r-1";
    draft.remoteAccountId = accountA;
    const auto id = *storedDraft(draft).id;
    queue(accountA, MailAction::saveDraft(id));
    write([](Connection& db) {
        db.execute("CREATE TEMP TRIGGER refuse BEFORE DELETE ON draft BEGIN SELECT RAISE(ABORT, 'refused'); END");
    });

    EXPECT_THROW(DraftStore(store).draftWasSent(id), DatabaseError);

    EXPECT_TRUE(DraftStore(store).draft(id));
    EXPECT_EQ(queueRowsWithoutIds(), (std::vector{draftRow(accountA, MailAction::saveDraft(id))}));
    EXPECT_TRUE(fs::exists(files / "1" / "rapport.pdf"));
}

TEST_F(DraftStorageTest, FilesAreRemovedOnlyInsideTheDraftsFolder)
{
    const fs::path outside = folder.path() / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "keep.txt") << "keep";
    fs::create_directories(draftsFolder());
    fs::create_directory_symlink(outside, draftsFolder() / "link");
    const fs::path inside = filesFolder("d2");

    const std::vector<std::string> refused{
        outside.string(),
        (draftsFolder() / ".." / "outside").string(),
        (draftsFolder() / "link" / "..").string(),
        // Through a link the path would land outside.
        (draftsFolder() / "link" / "keep.txt").string(),
        draftsFolder().string(),
        (draftsFolder() / ".").string(),
        "drafts/d2",
        "",
    };
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        Draft draft = draftOn(accountA);
        draft.filesDirectory = path;
        DraftStore(store).draftWasSent(*storedDraft(draft).id);
        EXPECT_TRUE(fs::exists(outside / "keep.txt"));
        EXPECT_TRUE(fs::exists(inside / "1" / "rapport.pdf"));
    }

    // A link inside the folder goes as a link; what it points to stays.
    Draft linked = draftOn(accountA);
    linked.filesDirectory = (draftsFolder() / "link").string();
    DraftStore(store).draftWasSent(*storedDraft(linked).id);
    EXPECT_FALSE(fs::exists(fs::symlink_status(draftsFolder() / "link")));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));

    Draft owned = draftOn(accountA);
    owned.filesDirectory = (inside.string() + "/");
    DraftStore(store).draftWasSent(*storedDraft(owned).id);
    EXPECT_FALSE(fs::exists(inside));
    EXPECT_EQ(integer("SELECT count(*) FROM draft"), 0);
}

TEST_F(DraftStorageTest, UploadRecordsTheCopyAndReplacesAnOlderOne)
{
    Draft draft = draftOn(accountA);
    const auto id = *storedDraft(draft).id;
    clock->advance(std::chrono::minutes(5));

    DraftStore(store).draftWasUploaded(id, "r-1", accountA);
    Draft expected = *DraftStore(store).draft(id);
    EXPECT_EQ(expected.remoteId, "r-1");
    EXPECT_EQ(expected.remoteAccountId, accountA);
    EXPECT_EQ(expected.updatedAt, draft.updatedAt);
    EXPECT_TRUE(queueRows().empty());

    // The same copy reported again replaces nothing.
    DraftStore(store).draftWasUploaded(id, "r-1", accountA);
    EXPECT_TRUE(queueRows().empty());

    DraftStore(store).draftWasUploaded(id, "r-2", accountA);
    EXPECT_EQ(DraftStore(store).draft(id)->remoteId, "r-2");
    EXPECT_EQ(queueRowsWithoutIds(), (std::vector{draftRow(accountA, MailAction::deleteDraft("r-1"))}));
}

TEST_F(DraftStorageTest, ARecordedCopyWithoutAccountIsReplacedWithoutDeletion)
{
    Draft draft = draftOn(accountA);
    draft.remoteId = "r-1";
    const auto id = *storedDraft(draft).id;
    DraftStore(store).draftWasUploaded(id, "r-2", accountA);
    EXPECT_EQ(DraftStore(store).draft(id)->remoteId, "r-2");
    EXPECT_EQ(DraftStore(store).draft(id)->remoteAccountId, accountA);
    EXPECT_TRUE(queueRows().empty());
}

TEST_F(DraftStorageTest, AnOrphanedUploadIsQueuedForDeletion)
{
    // The draft was sent or discarded while the upload ran.
    DraftStore(store).draftWasUploaded(99, "r-9", accountB);
    EXPECT_EQ(queueRowsWithoutIds(), (std::vector{draftRow(accountB, MailAction::deleteDraft("r-9"))}));
    EXPECT_EQ(integer("SELECT count(*) FROM draft"), 0);

    // The sender moved to account A meanwhile: the copy on B has no draft, A's record stays.
    Draft draft = draftOn(accountA);
    draft.remoteId = "r-a";
    draft.remoteAccountId = accountA;
    const Draft stored = storedDraft(draft);
    DraftStore(store).draftWasUploaded(*stored.id, "r-b", accountB);
    EXPECT_EQ(DraftStore(store).draft(*stored.id), stored);
    EXPECT_EQ(queueRowsWithoutIds(),
        (std::vector{
            draftRow(accountB, MailAction::deleteDraft("r-9")), draftRow(accountB, MailAction::deleteDraft("r-b"))}));
}

}  // namespace
}  // namespace corvane
