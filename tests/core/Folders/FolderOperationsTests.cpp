/*
 * Exercises FolderStore against an in-memory database: listing a folder's subtree, counting its
 * content, marking favourites, collecting message ids, deleting messages left without a folder,
 * and rewriting remote ids after a rename. The fixture inserts accounts, folders and messages
 * straight through the database writer, and each test then calls the store and reads the rows
 * back. Many tests add a lookalike such as "AB" beside "A", because a bare prefix comparison would
 * wrongly take it for a child.
 */
#include "Folders/FolderStore.h"
#include "Providers/FolderManaging.h"
#include "Storage/AppDatabase.h"
#include "Storage/MailStore.h"
#include "Storage/MessageStore.h"
#include "Storage/Records.h"
#include "Storage/SearchIndex.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono;
using Ids = std::vector<std::int64_t>;

const system_clock::time_point march1 = sys_days{2025y / 3 / 1} + 9h;

// Member order matters here: the store is built from the temporary directory and the database, and
// the account is inserted through that same database, so each must be declared after what it uses.
class FolderOperationsTest : public ::testing::Test {
protected:
    testing::TemporaryDirectory folder;
    std::shared_ptr<AppDatabase> database = AppDatabase::inMemory();
    MailStore store{database, BlobStore(folder.path() / "blobs")};
    std::int64_t account = addAccount("me@example.com");

    // Runs the body on the database's writer and hands back its result; the tests use it for reads
    // as well as for changes.
    template <class Body>
    auto write(Body&& body)
    {
        return database->writer().write(std::forward<Body>(body));
    }

    std::int64_t addAccount(const std::string& email)
    {
        // The insert fills in the row's id, which is why it can be dereferenced straight
        // afterwards.
        return write([&](Connection& db) {
            Account row{.kind = AccountKind::imap, .email = email, .color = "blue", .createdAt = march1};
            insert(db, row);
            return *row.id;
        });
    }

    // The remote id is the path unless given: the IMAP form with "/" as the server's delimiter.
    Mailbox addFolder(const std::string& path, std::optional<std::string> remoteId = std::nullopt,
        std::optional<std::int64_t> accountId = std::nullopt)
    {
        return write([&](Connection& db) {
            // The path serves as the name too, so a nested folder's name here is its full path.
            // The returned copy carries the id set by the insert, which addMessage and the tests
            // dereference.
            Mailbox mailbox(std::nullopt, accountId.value_or(account), remoteId.value_or(path), path, path);
            insert(db, mailbox);
            return mailbox;
        });
    }

    // Links the message to each given folder; an empty list gives a message that no folder holds.
    // It belongs to the fixture's default account, whatever account the folders have.
    std::int64_t addMessage(const std::string& remoteId, const std::vector<Mailbox>& folders,
        std::optional<std::int64_t> threadId = std::nullopt)
    {
        return write([&](Connection& db) {
            Message message{.accountId = account, .threadId = threadId, .remoteId = remoteId, .date = march1};
            insert(db, message);
            for (const Mailbox& mailbox : folders) {
                insert(db, MessageMailbox{.messageId = *message.id, .mailboxId = *mailbox.id});
            }
            return *message.id;
        });
    }

    std::vector<std::string> paths(const std::vector<Mailbox>& mailboxes)
    {
        std::vector<std::string> result;
        for (const Mailbox& mailbox : mailboxes) {
            result.push_back(mailbox.path);
        }
        return result;
    }

    // Reads the row again, because the Mailbox a test holds keeps the remote id it had when it was
    // inserted. The row must still exist, as the result is dereferenced unchecked.
    std::string mailboxRemoteId(const Mailbox& mailbox)
    {
        return write([&](Connection& db) { return fetchByKey<Mailbox>(db, *mailbox.id)->remoteId; });
    }

    std::string messageRemoteId(std::int64_t id) { return MessageStore(store).message(id)->remoteId; }
};

// The folders go in as A, A/B/C, A/B, so the expected order cannot come from insertion order in
// either direction. "AB" shares the first letter but lacks the delimiter, and the second "A/B"
// belongs to another account; both must stay out.
TEST_F(FolderOperationsTest, TheSubtreeComesDeepestFirstAndLeavesLookalikesOut)
{
    const Mailbox a = addFolder("A");
    addFolder("A/B/C");
    addFolder("AB");
    addFolder("A/B");
    const Mailbox leaf = addFolder("Leaf");
    addFolder("A/B", "other", addAccount("other@example.com"));

    using Paths = std::vector<std::string>;
    EXPECT_EQ(paths(FolderStore(store).folderSubtree(a)), (Paths{"A/B/C", "A/B", "A"}));
    EXPECT_EQ(paths(FolderStore(store).folderSubtree(leaf)), (Paths{"Leaf"}));
}

TEST_F(FolderOperationsTest, ContentCountsDistinctMessagesAndSubfolders)
{
    const Mailbox a = addFolder("A");
    const Mailbox b = addFolder("A/B");
    const Mailbox c = addFolder("A/B/C");
    const Mailbox lookalike = addFolder("AB");
    addMessage("1", {a, b});
    addMessage("2", {c});
    addMessage("3", {lookalike});

    using Content = FolderStore::FolderContent;
    // Message "1" sits in both A and A/B but counts once, and "2" in A/B/C adds one more, giving
    // 2. The subfolders are A/B and A/B/C; the folder itself is not counted.
    EXPECT_EQ(FolderStore(store).folderContent(a), (Content{.messages = 2, .subfolders = 2}));
    EXPECT_EQ(FolderStore(store).folderContent(c), (Content{.messages = 1, .subfolders = 0}));
    EXPECT_EQ(FolderStore(store).folderContent(addFolder("Empty")), (Content{.messages = 0, .subfolders = 0}));
}

TEST_F(FolderOperationsTest, TheFavouriteFlagIsSetAndClearedAndAnUnknownIdIsNoError)
{
    const Mailbox work = addFolder("Work");
    const auto favourite
        = [&] { return write([&](Connection& db) { return fetchByKey<Mailbox>(db, *work.id)->isFavorite; }); };
    FolderStore(store).setFavorite(*work.id, true);
    EXPECT_TRUE(favourite());
    FolderStore(store).setFavorite(*work.id, false);
    EXPECT_FALSE(favourite());
    // No row has this id, so there is nothing to change, and that must not be reported as an
    // error.
    EXPECT_NO_THROW(FolderStore(store).setFavorite(98765, true));
}

TEST_F(FolderOperationsTest, MessageIdsOfSeveralFoldersAreDistinct)
{
    const Mailbox a = addFolder("A");
    const Mailbox b = addFolder("B");
    const Mailbox c = addFolder("C");
    const std::int64_t both = addMessage("1", {a, b});
    const std::int64_t onlyB = addMessage("2", {b});
    addMessage("3", {c});

    // Message "1" lies in both folders and must appear once. Sorting makes the check independent
    // of the order in which the store returns the ids.
    Ids ids = FolderStore(store).messageIds({*a.id, *b.id});
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (Ids{both, onlyB}));
    EXPECT_TRUE(FolderStore(store).messageIds({}).empty());
}

TEST_F(FolderOperationsTest, OnlyMessagesThatNoFolderHoldsAreDeletedWithTheirRowsAndIndexEntries)
{
    const Mailbox inbox = addFolder("INBOX");
    // The count of 2 is set by hand to match the two messages added to this thread below; the
    // deletion has to bring it down to 1.
    const std::int64_t thread = write([&](Connection& db) {
        MailThread row{.accountId = account, .subjectNorm = "hello", .lastDate = march1, .messageCount = 2};
        insert(db, row);
        return *row.id;
    });
    const std::int64_t orphanInThread = addMessage("orphan-in-thread", {}, thread);
    const std::int64_t keptInThread = addMessage("kept-in-thread", {inbox}, thread);
    // Held by no folder either, but its id is never passed in, so it shows that the deletion stays
    // within the given list.
    const std::int64_t notListed = addMessage("not-listed", {});
    Ids ids;
    write([&](Connection& db) {
        // These messages have no folder. So many of them show that a long id list is worked
        // through to its end, not just its first part.
        for (int index = 0; index < 1200; ++index) {
            Message message{.accountId = account, .remoteId = "bulk" + std::to_string(index), .date = march1};
            insert(db, message);
            ids.push_back(*message.id);
        }
        // The attachment and the search entry belong to the message about to be deleted, so the
        // checks below can tell whether they went with it.
        Attachment attachment{.messageId = orphanInThread, .partId = "1", .filename = "a.pdf"};
        insert(db, attachment);
        SearchIndex::index(db, orphanInThread, SearchDocument("zebrafinch", "", "", "", ""), march1);
    });
    ids.push_back(orphanInThread);
    ids.push_back(keptInThread);

    FolderStore(store).deleteMessagesWithoutMailbox(ids);

    const auto count = [&](const std::string& sql) {
        return write([&](Connection& db) {
            Statement statement = db.prepare(sql);
            statement.step();
            return statement.columnInt64(0);
        });
    };
    // There are 1203 messages: 1200 in bulk and three single ones. Of the 1202 ids passed in, one
    // is still in the inbox, so 1201 go and 2 remain.
    EXPECT_EQ(count("SELECT COUNT(*) FROM message"), 2);
    EXPECT_TRUE(MessageStore(store).message(keptInThread));
    EXPECT_TRUE(MessageStore(store).message(notListed));
    EXPECT_EQ(count("SELECT COUNT(*) FROM attachment"), 0);
    EXPECT_TRUE(write([](Connection& db) { return SearchIndex::search(db, "zebrafinch", 10, march1); }).empty());
    EXPECT_EQ(write([&](Connection& db) { return fetchByKey<MailThread>(db, thread)->messageCount; }), 1);
}

TEST_F(FolderOperationsTest, ARenameRewritesTheSubtreeAndItsMessagesButNotLookalikeSiblings)
{
    const Mailbox work = addFolder("Work");
    const Mailbox year = addFolder("Work/2024");
    const Mailbox workshop = addFolder("Workshop");
    // A message's remote id here is two numbers and the folder's remote id, joined by colons. Only
    // the folder part may change: "5:17:Work/2024" becomes "5:17:Projects/2024".
    const std::int64_t inYear = addMessage("5:17:Work/2024", {year});
    const std::int64_t inWork = addMessage("5:18:Work", {work});
    const std::int64_t inWorkshop = addMessage("5:19:Workshop", {workshop});
    // Does not have the number:number:folder form, so it must come through untouched although its
    // folder is renamed.
    const std::int64_t unparsable = addMessage("Work/2024:17", {year});
    // Linked to a renamed folder while its remote id names another one: left alone.
    const std::int64_t elsewhere = addMessage("5:20:Workshop/x", {work});

    FolderStore(store).rewriteIMAPFolderPaths(account, "Work", "Projects", "/");

    EXPECT_EQ(mailboxRemoteId(work), "Projects");
    EXPECT_EQ(mailboxRemoteId(year), "Projects/2024");
    EXPECT_EQ(mailboxRemoteId(workshop), "Workshop");
    EXPECT_EQ(messageRemoteId(inYear), "5:17:Projects/2024");
    EXPECT_EQ(messageRemoteId(inWork), "5:18:Projects");
    EXPECT_EQ(messageRemoteId(inWorkshop), "5:19:Workshop");
    EXPECT_EQ(messageRemoteId(unparsable), "Work/2024:17");
    EXPECT_EQ(messageRemoteId(elsewhere), "5:20:Workshop/x");
    // Names and paths wait for the folder-list refresh.
    EXPECT_EQ(write([&](Connection& db) { return fetchByKey<Mailbox>(db, *work.id)->path; }), "Work");
}

TEST_F(FolderOperationsTest, ServerNamesAreComparedLiterallyWhateverTheyHoldAndWhateverTheDelimiter)
{
    struct Case {
        const char* from;
        const char* to;
        const char* delimiter;
        std::map<std::string, std::string> expected;
    };
    // In SQL LIKE patterns "_" and "%" are wildcards, so an unescaped "Wo_k" would also match
    // "Work", and "100%" would match "1000". With "." as delimiter, "INBOX.Work/x" is a separate
    // folder and not a child of "INBOX.Work". With an empty delimiter there are no children to
    // find, so just the exact name changes.
    const std::vector<Case> cases{
        {"Wo_k", "X", "/", {{"Wo_k", "X"}, {"Wo_k/a", "X/a"}, {"Work", "Work"}, {"Work/a", "Work/a"}}},
        {"100%", "Full", "/",
            {{"100%", "Full"}, {"100%/a", "Full/a"}, {"1000", "1000"}, {"1000/a", "1000/a"}, {"100%x", "100%x"}}},
        {"INBOX.Work", "INBOX.Projects", ".",
            {{"INBOX.Work", "INBOX.Projects"}, {"INBOX.Work.Old", "INBOX.Projects.Old"},
                {"INBOX.Workshop", "INBOX.Workshop"}, {"INBOX.Work/x", "INBOX.Work/x"}}},
        {"Work", "Projects", "", {{"Work", "Projects"}, {"Workshop", "Workshop"}}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.from);
        // A new account for each case keeps the folders apart, since "Work" occurs in more than
        // one of them.
        const std::int64_t accountId = addAccount(std::string(testCase.from) + "@example.com");
        std::map<std::string, Mailbox> folders;
        for (const auto& [remoteId, expected] : testCase.expected) {
            folders.emplace(remoteId, addFolder(remoteId, remoteId, accountId));
        }
        FolderStore(store).rewriteIMAPFolderPaths(accountId, testCase.from, testCase.to, testCase.delimiter);
        for (const auto& [remoteId, expected] : testCase.expected) {
            EXPECT_EQ(mailboxRemoteId(folders.at(remoteId)), expected) << remoteId;
        }
    }
}

// "Work" could become "Projects" without trouble, but its child would become "Projects/2024",
// which is already taken. The call must throw and leave the folders and the message as they were,
// including those rows that do not collide themselves.
TEST_F(FolderOperationsTest, ARewriteThatCollidesChangesNothing)
{
    const Mailbox work = addFolder("Work");
    const Mailbox year = addFolder("Work/2024");
    addFolder("Projects/2024");
    const std::int64_t message = addMessage("5:17:Work", {work});

    EXPECT_ANY_THROW(FolderStore(store).rewriteIMAPFolderPaths(account, "Work", "Projects", "/"));
    EXPECT_EQ(mailboxRemoteId(work), "Work");
    EXPECT_EQ(mailboxRemoteId(year), "Work/2024");
    EXPECT_EQ(messageRemoteId(message), "5:17:Work");
}

}  // namespace
}  // namespace corvane
