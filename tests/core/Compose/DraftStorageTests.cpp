/*
 * Checks that a draft's row, its queued uploads and server deletions, and its folder of files stay
 * in step when it is created, saved, uploaded, sent or discarded. The tests mostly seed rows
 * directly, call a DraftStore operation and then compare the stored draft, the queue and the disk.
 * Two of them install a trigger that aborts one statement, to show that a failed operation leaves
 * nothing half done. The final test covers the header cleaning that create and update apply.
 */
#include "Compose/DraftError.h"
#include "Compose/DraftFiles.h"
#include "Compose/DraftStore.h"
#include "Compose/HeaderText.h"
#include "ComposeStoreTest.h"
#include "Database/DatabaseError.h"
#include "Senders/SenderPolicy.h"
#include "Storage/StorageLocation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace corvane {
namespace {

namespace fs = std::filesystem;
using State = QueuedAction::State;
using namespace std::string_literals;

class DraftStorageTest : public testing::ComposeStoreTest {
protected:
    void SetUp() override
    {
        accountA = addAccount("asa@example.se");
        accountB = addAccount("asa@gmail.com", AccountKind::gmail);
    }

    // The sender is the same for both accounts. Stored directly, a draft on account B is accepted,
    // while createDraft rejects it.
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

    // Only computes the path. The folder exists once filesFolder or a test has created it.
    fs::path draftsFolder() const { return StorageLocation{folder.path()}.draftsDirectory(); }

    std::int64_t accountA = 0;
    std::int64_t accountB = 0;
};

// Three uploads of the same draft cover the states: the pending and failed ones go, the running
// one stays. Another draft's upload and an unrelated action must survive as well.
TEST_F(DraftStorageTest, SentDraftGoesWithItsUploadsServerCopyAndFiles)
{
    const fs::path files = filesFolder("d1");
    Draft draft = draftOn(accountB);
    draft.remoteId = "r-old";
    // The server copy lies on another account than the draft, so the deletion has to be queued for
    // the account that holds the copy, not for the draft's current one.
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
    // The running upload, the other draft's upload and the unrelated action remain, and the new
    // deletion comes last: 3 + 1 = 4.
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

// A deletion needs both the remote id and its account. With either one missing the draft row still
// goes, but nothing is queued.
TEST_F(DraftStorageTest, AServerCopyIsDeletedOnlyWhenItsAccountIsKnown)
{
    Draft draft = draftOn(accountA);
    draft.remoteId = "r-1";
    DraftStore(store).draftWasSent(*storedDraft(draft).id);
    EXPECT_TRUE(queueRows().empty());

    // The local draft never received an id, because storedDraft works on a copy, so this stores a
    // second row.
    draft.remoteId = std::nullopt;
    draft.remoteAccountId = accountA;
    DraftStore(store).draftWasSent(*storedDraft(draft).id);
    EXPECT_TRUE(queueRows().empty());
    EXPECT_EQ(integer("SELECT count(*) FROM draft"), 0);
}

// Without a row the call changes nothing, not even the waiting upload that names the same id.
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
    // The trigger aborts the deletion of the draft row. The queue must then look as before, with
    // the upload still waiting and no server deletion added. The files must survive too, so they
    // may go only once the database work has succeeded, since a removed file cannot be rolled
    // back.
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

    // Each path fails for its own reason: it lies outside, climbs out with "..", passes through a
    // link, is the drafts folder itself, lies deeper than a draft's own folder, or is not
    // absolute. Collapsed as text, "link/.." is the drafts folder; followed on disk, it is the
    // parent of "outside".
    const std::vector<std::string> refused{
        outside.string(),
        (draftsFolder() / ".." / "outside").string(),
        (draftsFolder() / "link" / "..").string(),
        // Through a link the path would land outside.
        (draftsFolder() / "link" / "keep.txt").string(),
        draftsFolder().string(),
        (draftsFolder() / ".").string(),
        // Inside another draft's folder.
        (inside / "1").string(),
        "drafts/d2",
        "",
    };
    // A refused folder does not stop the finish: the draft row is deleted all the same, which the
    // count of zero at the end of the test confirms.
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
    // symlink_status looks at the link itself. A plain exists would follow it and answer for the
    // target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(draftsFolder() / "link")));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));

    Draft owned = draftOn(accountA);
    // The trailing slash leaves the path without a last component, yet it must still be recognised
    // as the draft's own folder.
    owned.filesDirectory = (inside.string() + "/");
    DraftStore(store).draftWasSent(*storedDraft(owned).id);
    EXPECT_FALSE(fs::exists(inside));
    EXPECT_EQ(integer("SELECT count(*) FROM draft"), 0);
}

TEST_F(DraftStorageTest, AFolderAnotherRowAlsoNamesStaysWithThatDraft)
{
    const fs::path shared = filesFolder("shared");
    Draft first = draftOn(accountA);
    first.filesDirectory = shared.string();
    // Copied before either is stored, so both become rows of their own that name the same folder.
    // The folder goes only with the last row that names it.
    Draft second = first;
    first = storedDraft(first);
    second = storedDraft(second);
    DraftStore(store).discardDraft(*first.id);
    EXPECT_TRUE(fs::exists(shared / "1" / "rapport.pdf"));
    DraftStore(store).discardDraft(*second.id);
    EXPECT_FALSE(fs::exists(shared));
}

// The sweep removes direct entries of the drafts folder that no row names, if they are folders or
// links. Plain files stay, and so does whatever a removed link points to.
TEST_F(DraftStorageTest, AtStartTheFoldersNoDraftOwnsAreRemoved)
{
    DraftStore(store).removeUnownedDraftFolders();  // no drafts folder yet
    const fs::path owned = filesFolder("owned");
    const fs::path left = filesFolder("left");
    const fs::path outside = folder.path() / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "keep.txt") << "keep";
    fs::create_directory_symlink(outside, draftsFolder() / "link");
    std::ofstream(draftsFolder() / "note.txt") << "not a folder";
    Draft kept = draftOn(accountA);
    // The sweep has to compare paths, not raw strings. With the slash the stored text differs from
    // the folder's path, and a text comparison would delete the files of a living draft.
    kept.filesDirectory = owned.string() + "/";
    storedDraft(kept);
    // What a discard killed after its commit leaves: the row gone, its folder still there.
    Draft discarded = draftOn(accountA);
    discarded.filesDirectory = left.string();
    discarded = storedDraft(discarded);
    // Deleting the row by key skips the file removal that discardDraft does, which leaves the
    // folder behind without an owner.
    write([&](Connection& db) { deleteByKey<Draft>(db, *discarded.id); });
    Draft elsewhere = draftOn(accountA);
    // This draft names the target of the link, not the link, so it does not keep the link from
    // being removed.
    elsewhere.filesDirectory = outside.string();
    storedDraft(elsewhere);

    DraftStore(store).removeUnownedDraftFolders();
    EXPECT_TRUE(fs::exists(owned / "1" / "rapport.pdf"));
    EXPECT_FALSE(fs::exists(left));
    EXPECT_FALSE(fs::exists(fs::symlink_status(draftsFolder() / "link")));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_TRUE(fs::exists(draftsFolder() / "note.txt"));
}

TEST_F(DraftStorageTest, ARemovedAttachmentFileMustBeTheDraftsOwn)
{
    const fs::path own = filesFolder("d1");
    const fs::path other = filesFolder("d2");
    const fs::path outside = folder.path() / "keep.txt";
    std::ofstream(outside) << "keep";
    // The link leads out to the folder that holds keep.txt, so own/ut/keep.txt looks like the
    // draft's file but is the outside one.
    fs::create_directory_symlink(folder.path(), own / "ut");
    fs::create_symlink(outside, own / "1" / "länk.txt");
    const DraftFiles files = DraftFiles::of(store);

    // Pairs of file and draft folder. Besides paths that lead outside or to another draft, refusal
    // covers a directory in place of a file, a draft without a folder, a draft folder reached
    // through a link, and a relative path.
    const std::vector<std::pair<fs::path, std::optional<std::string>>> refused{
        {outside, own.string()},
        {own / ".." / ".." / "keep.txt", own.string()},
        {own / "ut" / "keep.txt", own.string()},
        {other / "1" / "rapport.pdf", own.string()},
        {own / "1", own.string()},
        {own / "1" / "rapport.pdf", std::nullopt},
        {own / "1" / "rapport.pdf", (own / "ut").string()},
        {"1/rapport.pdf", own.string()},
    };
    for (const auto& [path, directory] : refused) {
        SCOPED_TRACE(path.string());
        // removeFile answers false and leaves the disk alone when it refuses. It returns true when
        // the file or link was removed.
        EXPECT_FALSE(files.removeFile(directory, path.string()));
    }
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(other / "1" / "rapport.pdf"));
    EXPECT_TRUE(fs::exists(own / "1" / "rapport.pdf"));

    // A link of the draft's own goes as a link.
    EXPECT_TRUE(files.removeFile(own.string(), (own / "1" / "länk.txt").string()));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(files.removeFile(own.string(), (own / "1" / "rapport.pdf").string()));
    EXPECT_FALSE(fs::exists(own / "1" / "rapport.pdf"));
}

TEST_F(DraftStorageTest, UploadRecordsTheCopyAndReplacesAnOlderOne)
{
    Draft draft = draftOn(accountA);
    const auto id = *storedDraft(draft).id;
    // Moving the clock makes a changed updatedAt visible. Recording an upload is not an edit and
    // must leave that time alone, or it would reorder the open drafts.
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

    // A new remote id on the same account means that the server now holds two copies. The record
    // moves to r-2, and the replaced r-1 is queued for deletion.
    DraftStore(store).draftWasUploaded(id, "r-2", accountA);
    EXPECT_EQ(DraftStore(store).draft(id)->remoteId, "r-2");
    EXPECT_EQ(queueRowsWithoutIds(), (std::vector{draftRow(accountA, MailAction::deleteDraft("r-1"))}));
}

// The older copy's account is unknown, so no deletion can be addressed to it. The new copy is
// recorded with its account all the same.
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

// An upload that no draft can claim still left a copy on the server. The deletion goes to the
// account given in the call, since there is no row to take it from.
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
    // The whole row is compared, so neither the remote record nor updatedAt may change when the
    // upload came from another account.
    EXPECT_EQ(DraftStore(store).draft(*stored.id), stored);
    EXPECT_EQ(queueRowsWithoutIds(),
        (std::vector{
            draftRow(accountB, MailAction::deleteDraft("r-9")), draftRow(accountB, MailAction::deleteDraft("r-b"))}));
}

TEST_F(DraftStorageTest, CreatingChecksTheSenderAndStampsBothTimes)
{
    clock->advance(std::chrono::hours(3));
    Draft draft = draftOn(accountA);
    // Cleared times show that createDraft sets both itself and does not keep what the caller
    // passed.
    draft.createdAt = {};
    draft.updatedAt = {};
    const Draft created = DraftStore(store).createDraft(draft);
    ASSERT_TRUE(created.id);
    EXPECT_EQ(created.createdAt, clock->now());
    EXPECT_EQ(created.updatedAt, clock->now());
    EXPECT_EQ(DraftStore(store).draft(*created.id), created);

    // asa@example.se is not an address of the Gmail account.
    EXPECT_THROW(DraftStore(store).createDraft(draftOn(accountB)), SenderPolicy::SenderError);
    EXPECT_EQ(integer("SELECT count(*) FROM draft"), 1);
    EXPECT_TRUE(queueRows().empty());
}

// State and server copy come from the stored row, while the edited content comes from the caller.
// Otherwise a window opened earlier could turn a sending draft back to editing, or lose track of
// its server copy.
TEST_F(DraftStorageTest, SavingKeepsWhatOnlyTheStoredRowKnows)
{
    Draft draft = draftOn(accountA);
    draft.state = Draft::State::sending;
    draft.remoteId = "r-1";
    draft.remoteAccountId = accountA;
    const Draft stored = storedDraft(draft);
    clock->advance(std::chrono::minutes(2));

    // A compose window's stale copy: editing, no server copy.
    Draft edited = stored;
    edited.subject = "Ny rubrik";
    edited.state = Draft::State::editing;
    edited.remoteId = std::nullopt;
    edited.remoteAccountId = std::nullopt;
    const Draft saved = DraftStore(store).updateDraft(edited, false);

    EXPECT_EQ(saved.subject, "Ny rubrik");
    EXPECT_EQ(saved.state, Draft::State::sending);
    EXPECT_EQ(saved.remoteId, "r-1");
    EXPECT_EQ(saved.remoteAccountId, accountA);
    EXPECT_EQ(saved.createdAt, stored.createdAt);
    EXPECT_EQ(saved.updatedAt, clock->now());
    EXPECT_EQ(DraftStore(store).draft(*stored.id), saved);
    EXPECT_TRUE(queueRows().empty());
}

TEST_F(DraftStorageTest, MovingToAnotherAccountDeletesTheOldCopyBeforeUploading)
{
    // Without this identity the sender check would refuse the move, because the address belongs to
    // account A.
    addIdentity(accountB, "asa@example.se");
    Draft draft = draftOn(accountA);
    draft.remoteId = "r-a";
    draft.remoteAccountId = accountA;
    Draft moved = storedDraft(draft);
    moved.accountId = accountB;

    const Draft saved = DraftStore(store).updateDraft(moved, true);

    EXPECT_EQ(saved.remoteId, std::nullopt);
    EXPECT_EQ(saved.remoteAccountId, std::nullopt);
    // The order matters here: the deletion for the old account is queued first, then the upload
    // for the new one. The saved draft has already dropped its remote record, so the deletion row
    // is what still names the old copy.
    EXPECT_EQ(queueRowsWithoutIds(),
        (std::vector{
            draftRow(accountA, MailAction::deleteDraft("r-a")), draftRow(accountB, MailAction::saveDraft(*saved.id))}));
}

// However often a draft is saved, at most one upload waits for it. The first save replaces the
// failed row, the second replaces the pending one, and the running row is left alone, which gives
// two rows.
TEST_F(DraftStorageTest, UploadsReplaceTheWaitingOnesButNotARunningOne)
{
    const Draft draft = storedDraft(draftOn(accountA));
    const auto id = *draft.id;
    queue(accountA, MailAction::saveDraft(id), State::failed);
    const auto running = queue(accountA, MailAction::saveDraft(id), State::running);

    DraftStore(store).updateDraft(draft, true);
    DraftStore(store).updateDraft(draft, true);
    // Saving without upload leaves the queued upload where it is.
    DraftStore(store).updateDraft(draft, false);

    const auto rows = queueRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, running);
    auto upload = rows[1];
    upload.id = std::nullopt;
    EXPECT_EQ(upload, draftRow(accountA, MailAction::saveDraft(id)));
}

TEST_F(DraftStorageTest, SavingADraftThatIsNotStoredFails)
{
    // A draft without an id and one whose id has no row both fail. The second case is pinned to
    // the notFound error.
    Draft unsaved = draftOn(accountA);
    EXPECT_THROW(DraftStore(store).updateDraft(unsaved, true), DraftError);
    unsaved.id = 42;
    try {
        DraftStore(store).updateDraft(unsaved, true);
        FAIL() << "saved a draft without row";
    } catch (const DraftError& error) {
        EXPECT_EQ(error, DraftError::notFound());
    }
    // The row exists here, so the sender check is what refuses the save, and the stored address
    // stays as it was.
    Draft stranger = storedDraft(draftOn(accountA));
    stranger.fromEmail = "someone@example.org";
    EXPECT_THROW(DraftStore(store).updateDraft(stranger, true), SenderPolicy::SenderError);
    EXPECT_TRUE(queueRows().empty());
    EXPECT_EQ(DraftStore(store).draft(*stranger.id)->fromEmail, "asa@example.se");
}

TEST_F(DraftStorageTest, ASaveAndItsQueueRowsCommitTogether)
{
    Draft draft = draftOn(accountA);
    draft.remoteId = "r-a";
    // With the copy on account B and the draft on A, the save has a deletion to queue as well as
    // an upload.
    draft.remoteAccountId = accountB;
    Draft edited = storedDraft(draft);
    edited.subject = "Ändrad";
    write([](Connection& db) {
        // The condition on op lets the deletion row in and refuses only the upload that follows,
        // so the failure strikes after part of the work is written.
        db.execute("CREATE TEMP TRIGGER refuse BEFORE INSERT ON pending_op WHEN NEW.op = 'draft' "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    });

    EXPECT_THROW(DraftStore(store).updateDraft(edited, true), DatabaseError);

    // Neither the row, nor the deletion queued before the refused upload.
    EXPECT_EQ(DraftStore(store).draft(*edited.id)->subject, "");
    EXPECT_EQ(DraftStore(store).draft(*edited.id)->remoteId, "r-a");
    EXPECT_TRUE(queueRows().empty());
}

// Counted from the start, the update times are 2 minutes for the resaved draft and 1 minute for
// the newer one. The sending draft, at 61 minutes, would come first if its state did not exclude
// it.
TEST_F(DraftStorageTest, OpenDraftsAreTheEditedOnesNewestFirst)
{
    const Draft older = storedDraft(draftOn(accountA));
    clock->advance(std::chrono::minutes(1));
    const Draft newer = DraftStore(store).createDraft(draftOn(accountA));
    Draft sending = draftOn(accountA);
    sending.state = Draft::State::sending;
    sending.updatedAt = clock->now() + std::chrono::hours(1);
    storedDraft(sending);
    clock->advance(std::chrono::minutes(1));
    const Draft resaved = DraftStore(store).updateDraft(older, false);

    EXPECT_EQ(DraftStore(store).openDrafts(), (std::vector{resaved, newer}));
}

TEST_F(DraftStorageTest, DiscardingGoesWithTheServerCopyAndTheFiles)
{
    const fs::path files = filesFolder("d3");
    Draft draft = draftOn(accountA);
    draft.remoteId = "r-a";
    draft.remoteAccountId = accountA;
    draft.filesDirectory = files.string();
    const auto id = *storedDraft(draft).id;
    // The waiting upload must go with the draft, or it would try to upload a draft that no longer
    // exists.
    queue(accountA, MailAction::saveDraft(id));

    DraftStore(store).discardDraft(id);
    EXPECT_EQ(DraftStore(store).draft(id), std::nullopt);
    EXPECT_EQ(queueRowsWithoutIds(), (std::vector{draftRow(accountA, MailAction::deleteDraft("r-a"))}));
    EXPECT_FALSE(fs::exists(files));

    // A second discard finds no row, so it neither throws nor queues the deletion again.
    EXPECT_NO_THROW(DraftStore(store).discardDraft(id));
    EXPECT_EQ(queueRows().size(), 1u);
}

// Line breaks in a subject or name could start a new header line in the sent message. The returned
// draft is already cleaned and equals the stored one.
TEST_F(DraftStorageTest, HeaderTextsAreSavedAsSingleLines)
{
    Draft draft = draftOn(accountA);
    draft.subject = "Kvartal\r\nBcc: all@example.com";
    draft.fromName = "\tÅsa\x01 Berg\n";
    draft.to = {{.name = "Bo\r\nX-Evil: 1", .address = "bo@example.com"}, {.name = std::nullopt, .address = "c@d.se"}};
    draft.cc = {{.name = "Cy\x7f", .address = "cy@example.com"}};
    draft.bcc = {{.name = "\n", .address = "dag@example.com"}};
    const Draft created = DraftStore(store).createDraft(draft);

    EXPECT_EQ(created.subject, "Kvartal Bcc: all@example.com");
    EXPECT_EQ(created.fromName, "Åsa Berg");
    EXPECT_EQ(created.to[0].name, "Bo X-Evil: 1");
    EXPECT_EQ(created.to[1].name, std::nullopt);
    EXPECT_EQ(created.cc[0].name, "Cy");
    // A name made up of line breaks only becomes an empty string, not an absent name.
    EXPECT_EQ(created.bcc[0].name, "");
    EXPECT_EQ(DraftStore(store).draft(*created.id), created);

    Draft edited = created;
    // The s suffix keeps the zero byte in the string. Updating has to clean the text just as
    // creating does.
    edited.subject = "Rubrik\vfrån mall\0"s;
    EXPECT_EQ(DraftStore(store).updateDraft(edited, false).subject, "Rubrik från mall");
}

TEST(HeaderText, ControlCharactersNeverSurvive)
{
    struct Case {
        std::string text;
        std::string line;
    };
    // A run of line breaks and tabs becomes one space, or nothing at either end, while other
    // control characters vanish without a space. So "a\n\n\tb" gives "a b", and of an escape
    // sequence only the control byte goes, leaving "[31m". Ordinary spaces at the ends and the
    // character U+2028 are kept.
    const std::vector<Case> cases{
        {"Hej", "Hej"},
        {"Rad ett\r\nRad två", "Rad ett Rad två"},
        {"a\n\n\tb", "a b"},
        {"\r\nInledd", "Inledd"},
        {"Avslutad\r\n", "Avslutad"},
        {"noll\0byte"s, "nollbyte"},
        {"ding\x07\x1b[31m", "ding[31m"},
        {"radera\x7f", "radera"},
        {" mellanslag kvar ", " mellanslag kvar "},
        {"Åäö ✓ \u2028", "Åäö ✓ \u2028"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.text);
        EXPECT_EQ(HeaderText::singleLine(each.text), each.line);
    }
}

}  // namespace
}  // namespace corvane
