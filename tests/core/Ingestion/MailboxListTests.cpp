/*
 * Tests how Ingestion::syncMailboxes brings an account's stored mailbox rows into line with the
 * list a server sends. A typical test syncs a first list, plants local state through SQL or the
 * fixture's helpers, syncs a second list and compares the rows read back. Rows are matched by
 * account and remote id, so the ids in the returned map stay usable across syncs, and messages,
 * sync cursors and queued actions are attached by those ids after the first sync. The last
 * argument of the call decides whether plain folders are nested by path or labels alone are.
 */
#include "Database/DatabaseError.h"
#include "Ingestion/Ingestion.h"
#include "Queue/QueuePayload.h"
#include "Queue/QueueStore.h"
#include "Storage/AccountStore.h"
#include "Storage/MailStore.h"
#include "Storage/MessageStore.h"
#include "Storage/Records.h"
#include "StoreTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using TimePoint = std::chrono::system_clock::time_point;
using MailboxIds = std::map<std::string, std::int64_t>;

// A fixed instant, so dates read back can be compared exactly. A test that needs a newer message
// adds to it, as in sample + 1h.
constexpr TimePoint sample{1'740'820'530'000ms};

// GoogleTest builds a new fixture object for each test, so the constructor's two accounts exist
// before every test body. The second account shows whether a sync of the first one reaches rows it
// must not touch.
class MailboxListTest : public testing::StoreTest {
protected:
    MailboxListTest()
    {
        account = *AccountStore(store).save(Account{.email = "a@example.org", .color = "teal", .createdAt = sample}).id;
        otherAccount
            = *AccountStore(store)
                   .save(Account{
                       .kind = AccountKind::gmail, .email = "b@example.org", .color = "blue", .createdAt = sample})
                   .id;
    }

    // What an engine hands in: the name is the path's last level.
    Mailbox input(const std::string& remoteId, const std::string& path, MailboxRole role = MailboxRole::custom,
        bool isLabel = false) const
    {
        // For "Lists/Rust" the last slash is at 5 and the name is "Rust"; without a slash the
        // whole path is the name. A trailing slash, as in "A/", gives an empty name, since substr
        // accepts a start equal to the length.
        const auto slash = path.rfind('/');
        return Mailbox(std::nullopt, account, remoteId, slash == std::string::npos ? path : path.substr(slash + 1),
            path, role, isLabel);
    }

    // The account's rows by remote id.
    std::map<std::string, Mailbox> stored(std::int64_t accountId) const
    {
        return store.database()->reader().read([&](Connection& db) {
            std::map<std::string, Mailbox> rows;
            for (Mailbox& mailbox : fetchAll<Mailbox>(db, "SELECT * FROM mailbox WHERE account_id = ?", accountId)) {
                // emplace keeps the first row when two share a remote id, so a duplicate would not
                // show in this map. The repeated-id test counts rows in SQL for that.
                rows.emplace(mailbox.remoteId, mailbox);
            }
            return rows;
        });
    }

    // Throws std::out_of_range when the mailbox is not stored, so an empty result means a
    // top-level mailbox and cannot hide a missing one.
    std::optional<std::int64_t> parentOf(const std::string& remoteId) const
    {
        return stored(account).at(remoteId).parentId;
    }

    // Sets no counts on the thread, so the figures a test reads after a sync are the work of that
    // sync.
    std::int64_t addThread()
    {
        return write([&](Connection& db) {
            MailThread thread{.accountId = account, .lastDate = sample};
            insert(db, thread);
            return *thread.id;
        });
    }

    // Writes the rows directly instead of going through the ingestion, and adjusts no mailbox or
    // thread counter itself. The message must be inserted before its links, because the insert
    // fills in the id they refer to. An empty mailboxIds gives a message that lies in no folder.
    std::int64_t addMessage(const std::string& remoteId, const std::vector<std::int64_t>& mailboxIds,
        std::optional<std::int64_t> threadId = std::nullopt, TimePoint date = sample, bool seen = true)
    {
        return write([&](Connection& db) {
            Message message{.accountId = account, .threadId = threadId, .remoteId = remoteId, .date = date};
            message.isSeen = seen;
            insert(db, message);
            for (const std::int64_t mailboxId : mailboxIds) {
                insert(db, MessageMailbox{.messageId = *message.id, .mailboxId = mailboxId});
            }
            return *message.id;
        });
    }

    // The tests vary the state and the message named in the payload; the kind of action stays the
    // same. The row is queued without being applied to the message.
    void queueAction(std::int64_t messageId, QueuedAction::State state)
    {
        write([&](Connection& db) {
            PendingOperation row{.accountId = account,
                .op = "flag",
                .payload = QueueStore::encode(
                    QueuePayload{.messageId = messageId, .action = MailAction::setFlagged(true), .state = state}),
                .createdAt = sample};
            insert(db, row);
        });
    }

    bool messageExists(std::int64_t id)
    {
        return integer("SELECT COUNT(*) FROM message WHERE id = " + std::to_string(id)) == 1;
    }

    std::int64_t account = 0;
    std::int64_t otherAccount = 0;
};

TEST_F(MailboxListTest, FirstSyncInsertsTheListInOrder)
{
    const MailboxIds ids = Ingestion(store).syncMailboxes(account,
        {input("INBOX", "INBOX", MailboxRole::inbox), input("Sent", "Sent", MailboxRole::sent), input("Work", "Work")},
        true);

    ASSERT_EQ(ids.size(), 3u);
    // The returned map has to agree with a separate lookup, so a caller can link messages by it
    // without reading the list again.
    EXPECT_EQ(ids, Ingestion(store).mailboxIdsByRemoteId(account));
    const auto rows = stored(account);
    EXPECT_EQ(rows.at("INBOX").sortOrder, 0);
    EXPECT_EQ(rows.at("Sent").sortOrder, 1);
    EXPECT_EQ(rows.at("Work").sortOrder, 2);
    EXPECT_EQ(rows.at("Sent").role, MailboxRole::sent);
    EXPECT_EQ(rows.at("Work").id, ids.at("Work"));
}

// Splits a mailbox's fields in two: name, role, label mark and position follow the incoming list,
// while the id, the favourite mark and the counters stay with the stored row.
TEST_F(MailboxListTest, ResyncKeepsIdsFavouritesAndCountersAndTakesTheServersFields)
{
    const MailboxIds first = Ingestion(store).syncMailboxes(account,
        {input("INBOX", "INBOX", MailboxRole::inbox), input("Lists", "Lists"), input("Lists/Rust", "Lists/Rust")},
        true);
    // These values differ from the ones the second list carries (not a favourite, 0 unread), so
    // copying the incoming mailbox over the row as a whole would fail the checks below.
    write([&](Connection& db) {
        db.execute("UPDATE mailbox SET is_favorite = 1, unread_count = 4, total_count = 9 WHERE id = ?",
            first.at("Lists/Rust"));
    });

    // Reordered, renamed and given another role by the server.
    Mailbox renamed = input("Lists/Rust", "Lists/Rust", MailboxRole::archive, true);
    renamed.name = "Rust-lang";
    renamed.isFavorite = false;
    renamed.unreadCount = 0;
    const MailboxIds second = Ingestion(store).syncMailboxes(
        account, {renamed, input("INBOX", "INBOX", MailboxRole::inbox), input("Lists", "Lists")}, true);

    EXPECT_EQ(second, first);
    const Mailbox rust = stored(account).at("Lists/Rust");
    EXPECT_EQ(rust.name, "Rust-lang");
    EXPECT_EQ(rust.role, MailboxRole::archive);
    EXPECT_TRUE(rust.isLabel);
    EXPECT_TRUE(rust.isFavorite);
    EXPECT_EQ(rust.unreadCount, 4);
    EXPECT_EQ(rust.totalCount, 9);
    EXPECT_EQ(rust.sortOrder, 0);
    // In the second list the child comes before its parent, and the link must come out right all
    // the same.
    EXPECT_EQ(rust.parentId, first.at("Lists"));
    EXPECT_EQ(stored(account).at("INBOX").sortOrder, 1);
    EXPECT_EQ(stored(account).at("Lists").sortOrder, 2);
}

TEST_F(MailboxListTest, SameListTwiceRewritesNoParent)
{
    const std::vector<Mailbox> list{input("A", "A"), input("A/B", "A/B"), input("A/B/C", "A/B/C")};
    const MailboxIds first = Ingestion(store).syncMailboxes(account, list, true);
    const auto before = stored(account);

    // Temporary tables and triggers belong to the SQLite connection that made them, so this works
    // because the sync and the count below run on that same connection. It is set up after the
    // first sync, whose writes are therefore not counted.
    write([](Connection& db) {
        db.execute("CREATE TEMP TABLE mailbox_updates (id INTEGER)");
        db.execute("CREATE TEMP TRIGGER count_mailbox_updates AFTER UPDATE ON mailbox "
                   "BEGIN INSERT INTO mailbox_updates VALUES (NEW.id); END");
    });
    EXPECT_EQ(Ingestion(store).syncMailboxes(account, list, true), first);

    EXPECT_EQ(stored(account), before);
    // One save per mailbox and no second write for its parent.
    EXPECT_EQ(integer("SELECT COUNT(*) FROM temp.mailbox_updates"), 3);
}

// The remote ids are unlike the paths here, so looking up a parent by remote id instead of by path
// would fail.
TEST_F(MailboxListTest, NestingFollowsPathsAndMovesWithThem)
{
    MailboxIds ids
        = Ingestion(store).syncMailboxes(account, {input("a", "A"), input("b", "A/B"), input("x", "X")}, true);
    EXPECT_EQ(parentOf("a"), std::nullopt);
    EXPECT_EQ(parentOf("b"), ids.at("a"));

    // Same remote id, new path on the server: it moves under its new parent in the same call.
    ids = Ingestion(store).syncMailboxes(
        account, {input("a", "A"), input("c", "C"), input("b", "C/B"), input("x", "X")}, true);
    EXPECT_EQ(parentOf("b"), ids.at("c"));
    EXPECT_EQ(parentOf("c"), std::nullopt);

    // A parent path that names no listed mailbox makes a top-level mailbox.
    Ingestion(store).syncMailboxes(
        account, {input("a", "A"), input("c", "C"), input("b", "Gone/B"), input("x", "X")}, true);
    // C is still listed, so the link to it is dropped because the path changed, not because the
    // parent's row went away.
    EXPECT_EQ(parentOf("b"), std::nullopt);
}

TEST_F(MailboxListTest, EmptyPathLevelsAreIgnoredWhenFindingTheParent)
{
    struct Case {
        std::string path;
        std::optional<std::string> parentRemoteId;
    };
    // "//A///B//" has the levels A and B once empty ones are dropped, so its parent path is A.
    // "A/" and "/A" come down to the single level A and have no parent, even though another
    // mailbox with the path A is listed.
    for (const Case& c : std::vector<Case>{
             {"A//B", "a"}, {"/A/B/", "a"}, {"//A///B//", "a"}, {"A/", std::nullopt}, {"/A", std::nullopt}}) {
        SCOPED_TRACE(c.path);
        // The cases share one child row, so each sync also has to undo the last one: the fourth
        // case clears the parent that the third one set.
        const MailboxIds ids = Ingestion(store).syncMailboxes(account, {input("a", "A"), input("child", c.path)}, true);
        EXPECT_EQ(parentOf("child"), c.parentRemoteId ? std::optional(ids.at(*c.parentRemoteId)) : std::nullopt);
    }
}

// With nesting off, "Work/Folder" stays at the top level although a mailbox with the path "Work"
// is listed; the label "Work/Clients" is still placed under it.
TEST_F(MailboxListTest, WithoutNestingOnlyLabelsFollowTheirPaths)
{
    const MailboxIds ids = Ingestion(store).syncMailboxes(account,
        {input("INBOX", "INBOX", MailboxRole::inbox), input("Label_1", "Work", MailboxRole::custom, true),
            input("Label_2", "Work/Clients", MailboxRole::custom, true), input("Folder", "Work/Folder")},
        false);
    EXPECT_EQ(parentOf("Label_2"), ids.at("Label_1"));
    EXPECT_EQ(parentOf("Folder"), std::nullopt);

    // A non-label keeps whatever parent it has; the sync does not derive one for it.
    write([&](Connection& db) {
        // INBOX is a parent that no path suggests. Clearing the link would give no parent and
        // deriving it would give Label_1, so either would show in the check after the sync.
        db.execute("UPDATE mailbox SET parent_id = ? WHERE id = ?", ids.at("INBOX"), ids.at("Folder"));
    });
    Ingestion(store).syncMailboxes(account,
        {input("INBOX", "INBOX", MailboxRole::inbox), input("Label_1", "Work", MailboxRole::custom, true),
            input("Label_2", "Work/Clients", MailboxRole::custom, true), input("Folder", "Work/Folder")},
        false);
    EXPECT_EQ(parentOf("Folder"), ids.at("INBOX"));
    EXPECT_EQ(parentOf("Label_2"), ids.at("Label_1"));
}

TEST_F(MailboxListTest, SurvivorsOfAVanishedParentKeepTheirRowsAndContents)
{
    // The parent disappears from the server while its children stay: without detaching them
    // first, the parent's cascade would delete them or the re-save would break the foreign key.
    const MailboxIds ids = Ingestion(store).syncMailboxes(
        account, {input("A", "A"), input("A/B", "A/B"), input("A/B/C", "A/B/C"), input("X", "X")}, true);
    // The message and the cursor hang on A/B's row. Deleting and re-inserting that mailbox would
    // lose them, even if the new row happened to get the same id.
    const auto message = addMessage("m1", {ids.at("A/B")});
    Ingestion(store).saveImapSyncState(account, ids.at("A/B"), 1, 10, std::nullopt);

    const MailboxIds after = Ingestion(store).syncMailboxes(
        account, {input("A/B", "A/B"), input("A/B/C", "A/B/C"), input("X", "X")}, true);
    EXPECT_EQ(after.at("A/B"), ids.at("A/B"));
    EXPECT_EQ(after.at("A/B/C"), ids.at("A/B/C"));
    EXPECT_EQ(stored(account).count("A"), 0u);
    // The path "A/B" now names a parent that is not listed, so this mailbox moves to the top
    // level, while its own child keeps its place below it.
    EXPECT_EQ(parentOf("A/B"), std::nullopt);
    EXPECT_EQ(parentOf("A/B/C"), ids.at("A/B"));
    EXPECT_TRUE(messageExists(message));
    EXPECT_EQ(integer("SELECT COUNT(*) FROM message_mailbox"), 1);
    EXPECT_TRUE(Ingestion(store).mailboxSyncState(ids.at("A/B")));

    // A grandparent and a parent vanish at once; a moved child finds its new parent.
    const MailboxIds moved
        = Ingestion(store).syncMailboxes(account, {input("N", "N"), input("A/B/C", "N/C"), input("X", "X")}, true);
    // The row is matched by its remote id "A/B/C" although its path is now "N/C", and its new
    // parent is inserted by the same call.
    EXPECT_EQ(moved.at("A/B/C"), ids.at("A/B/C"));
    EXPECT_EQ(parentOf("A/B/C"), moved.at("N"));
}

// The exception to the rule that a plain folder keeps its parent when nesting is off: once the
// parent's row is deleted, the link has to go. It is planted through SQL because a sync without
// nesting would not create it.
TEST_F(MailboxListTest, ANonNestedSurvivorOfAVanishedParentBecomesTopLevel)
{
    const MailboxIds ids = Ingestion(store).syncMailboxes(account, {input("P", "P"), input("Q", "Q")}, false);
    write(
        [&](Connection& db) { db.execute("UPDATE mailbox SET parent_id = ? WHERE id = ?", ids.at("P"), ids.at("Q")); });

    const MailboxIds after = Ingestion(store).syncMailboxes(account, {input("Q", "Q")}, false);
    EXPECT_EQ(after, (MailboxIds{{"Q", ids.at("Q")}}));
    EXPECT_EQ(parentOf("Q"), std::nullopt);
}

TEST_F(MailboxListTest, VanishedMailboxesGoWithTheirLinksAndCursors)
{
    const MailboxIds ids = Ingestion(store).syncMailboxes(
        account, {input("INBOX", "INBOX", MailboxRole::inbox), input("Old", "Old")}, true);
    const auto both = addMessage("both", {ids.at("INBOX"), ids.at("Old")});
    Ingestion(store).saveImapSyncState(account, ids.at("Old"), 1, 1, std::nullopt);
    // One seen message is stored in INBOX, so a recount would give 0 unread and 1 in total. The
    // figures 3 and 5 can only last if the sync leaves the counters alone.
    write([&](Connection& db) {
        db.execute("UPDATE mailbox SET unread_count = 3, total_count = 5 WHERE id = ?", ids.at("INBOX"));
    });

    const MailboxIds after
        = Ingestion(store).syncMailboxes(account, {input("INBOX", "INBOX", MailboxRole::inbox)}, true);
    EXPECT_EQ(after, (MailboxIds{{"INBOX", ids.at("INBOX")}}));
    EXPECT_EQ(Ingestion(store).mailboxSyncState(ids.at("Old")), std::nullopt);
    // A message that another folder still holds stays, with only that link.
    EXPECT_TRUE(messageExists(both));
    EXPECT_EQ(read([&](Connection& db) { return MessageStore::mailboxIds(db, both); }),
        std::set<std::int64_t>{ids.at("INBOX")});
    // Counters are not recounted by a list sync.
    EXPECT_EQ(stored(account).at("INBOX").unreadCount, 3);
    EXPECT_EQ(stored(account).at("INBOX").totalCount, 5);
}

// A vanished mailbox takes along the messages it alone held. A pending or running action protects
// the message it names; a failed one does not.
TEST_F(MailboxListTest, MessagesLeftInNoMailboxAreDeletedUnlessAQueuedActionNamesThem)
{
    const MailboxIds ids = Ingestion(store).syncMailboxes(
        account, {input("INBOX", "INBOX", MailboxRole::inbox), input("Old", "Old")}, true);
    const auto shared = addThread();
    const auto lonely = addThread();
    const auto kept = addMessage("kept", {ids.at("INBOX")}, shared, sample, true);
    // This message is the newest and the only unread one of the shared thread. Its deletion must
    // bring the thread's last date back from sample + 1h to sample and its unread count down to 0.
    const auto orphan = addMessage("orphan", {ids.at("Old")}, shared, sample + 1h, false);
    const auto alone = addMessage("alone", {ids.at("Old")}, lonely);
    const auto pending = addMessage("pending", {ids.at("Old")});
    const auto running = addMessage("running", {ids.at("Old")});
    const auto failed = addMessage("failed", {ids.at("Old")});
    // Already without a folder before this sync: not this sync's business.
    const auto unlinked = addMessage("unlinked", {});
    queueAction(pending, QueuedAction::State::pending);
    queueAction(running, QueuedAction::State::running);
    queueAction(failed, QueuedAction::State::failed);

    Ingestion(store).syncMailboxes(account, {input("INBOX", "INBOX", MailboxRole::inbox)}, true);

    EXPECT_TRUE(messageExists(kept));
    EXPECT_FALSE(messageExists(orphan));
    EXPECT_FALSE(messageExists(alone));
    EXPECT_TRUE(messageExists(pending));
    EXPECT_TRUE(messageExists(running));
    EXPECT_FALSE(messageExists(failed));
    EXPECT_TRUE(messageExists(unlinked));

    // The shared thread is recounted from what is left; the emptied one is gone.
    const auto thread = read([&](Connection& db) { return fetchByKey<MailThread>(db, shared); });
    ASSERT_TRUE(thread);
    EXPECT_EQ(thread->messageCount, 1);
    EXPECT_EQ(thread->unreadCount, 0);
    EXPECT_EQ(thread->lastDate, sample);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM thread WHERE id = " + std::to_string(lonely)), 0);
}

TEST_F(MailboxListTest, EmptyListDeletesEveryMailboxOfTheAccountOnly)
{
    Ingestion(store).syncMailboxes(
        account, {input("INBOX", "INBOX", MailboxRole::inbox), input("A", "A"), input("A/B", "A/B")}, true);
    // Built by hand because input() fills in the first account. Both accounts have a mailbox with
    // the remote id "INBOX", so a deletion by remote id without the account would show.
    const MailboxIds others = Ingestion(store).syncMailboxes(
        otherAccount, {Mailbox(std::nullopt, otherAccount, "INBOX", "INBOX", "INBOX", MailboxRole::inbox)}, false);

    // An empty list means that the account has no mailboxes left; it is not treated as nothing to
    // do.
    EXPECT_TRUE(Ingestion(store).syncMailboxes(account, {}, true).empty());
    EXPECT_TRUE(stored(account).empty());
    EXPECT_EQ(Ingestion(store).mailboxIdsByRemoteId(otherAccount), others);
}

TEST_F(MailboxListTest, ARepeatedRemoteIdIsOneMailboxAtItsLastPosition)
{
    Mailbox later = input("Dup", "Later");
    const MailboxIds ids
        = Ingestion(store).syncMailboxes(account, {input("Dup", "Earlier"), input("INBOX", "INBOX"), later}, true);
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM mailbox WHERE remote_id = 'Dup'"), 1);
    const Mailbox dup = stored(account).at("Dup");
    EXPECT_EQ(dup.id, ids.at("Dup"));
    EXPECT_EQ(dup.path, "Later");
    // The position is the index of the last occurrence in the list as given. Counting distinct
    // mailboxes instead would give 1.
    EXPECT_EQ(dup.sortOrder, 2);
}

TEST_F(MailboxListTest, ANewRemoteIdGetsANewRowWhateverIdTheInputCarries)
{
    const MailboxIds others = Ingestion(store).syncMailboxes(
        otherAccount, {Mailbox(std::nullopt, otherAccount, "INBOX", "INBOX", "INBOX", MailboxRole::inbox)}, false);
    Mailbox stray = input("New", "New");
    // The id belongs to a row of the other account. Saving the input under it would overwrite that
    // row, so the ingestion has to ignore it for a remote id it does not know.
    stray.id = others.at("INBOX");

    const MailboxIds ids = Ingestion(store).syncMailboxes(account, {stray}, true);
    EXPECT_NE(ids.at("New"), others.at("INBOX"));
    EXPECT_EQ(stored(otherAccount).at("INBOX").name, "INBOX");
}

TEST_F(MailboxListTest, AFailedSyncLeavesTheStoredListUntouched)
{
    const MailboxIds ids = Ingestion(store).syncMailboxes(
        account, {input("INBOX", "INBOX", MailboxRole::inbox), input("Old", "Old")}, true);
    const auto before = stored(account);
    // The message lies in Old alone, so the sync's deletions cover it too, and it must come back
    // together with the mailbox and its link.
    const auto message = addMessage("m", {ids.at("Old")});

    // A parent reference to no row fails the insert after the vanished mailbox was deleted.
    Mailbox broken = input("New", "New");
    // The mailbox is no label and the sync below runs without nesting, so no parent is derived
    // from the path and 9999 reaches the foreign key check.
    broken.parentId = 9999;
    EXPECT_THROW(
        Ingestion(store).syncMailboxes(account, {input("INBOX", "Inbox renamed", MailboxRole::inbox), broken}, false),
        DatabaseError);

    // INBOX's new path and the deletion of Old were part of the failed call, so equality here
    // shows that the whole sync is one transaction.
    EXPECT_EQ(stored(account), before);
    EXPECT_TRUE(messageExists(message));
    EXPECT_EQ(integer("SELECT COUNT(*) FROM message_mailbox"), 1);
}

TEST_F(MailboxListTest, LookupsByRemoteIdAndRole)
{
    EXPECT_TRUE(Ingestion(store).mailboxIdsByRemoteId(account).empty());
    EXPECT_EQ(Ingestion(store).mailbox(account, MailboxRole::archive), std::nullopt);

    const MailboxIds ids = Ingestion(store).syncMailboxes(account,
        {input("Archive2", "Archive2", MailboxRole::archive), input("INBOX", "INBOX", MailboxRole::inbox),
            input("Archive1", "Archive1", MailboxRole::archive)},
        true);
    Ingestion(store).syncMailboxes(
        otherAccount, {Mailbox(std::nullopt, otherAccount, "Trash", "Trash", "Trash", MailboxRole::trash)}, false);

    EXPECT_EQ(Ingestion(store).mailboxIdsByRemoteId(account), ids);
    const auto archive = Ingestion(store).mailbox(account, MailboxRole::archive);
    ASSERT_TRUE(archive);
    // When several mailboxes share a role, the one with the lowest row id is returned. Archive2 is
    // listed first and so has the lower id; a choice by name would return Archive1.
    EXPECT_EQ(archive->id, std::min(ids.at("Archive1"), ids.at("Archive2")));
    EXPECT_EQ(archive->remoteId, "Archive2");
    EXPECT_EQ(Ingestion(store).mailbox(account, MailboxRole::inbox)->id, ids.at("INBOX"));
    // A Trash mailbox exists, but in the other account, so this lookup must be limited to the
    // account it is given.
    EXPECT_EQ(Ingestion(store).mailbox(account, MailboxRole::trash), std::nullopt);
    EXPECT_EQ(Ingestion(store).mailbox(account, MailboxRole::spam), std::nullopt);
}

}  // namespace
}  // namespace corvane
