/*
 * Tests the account, message and sidebar stores together on a database, from saving records to the
 * counts and trees the sidebar reads. Most tests add accounts, mailboxes and messages through the
 * fixture's helpers, change something, then compare the unread and total counters kept in the
 * mailbox rows with expected values or with a fresh count over the links. Static store functions
 * take the caller's connection and join its transaction, while the instance methods used here make
 * a whole change of their own. Tests that alter rows by direct SQL bypass the stores, so counters
 * follow only after a recount. The last test opens the default store under a redirected data
 * folder.
 */
#include "Storage/AccountStore.h"
#include "Storage/MailStore.h"
#include "Storage/MailboxCounters.h"
#include "Storage/MessageStore.h"
#include "Storage/SidebarStore.h"

#include "Database/DatabaseError.h"
#include "Storage/Records.h"
#include "Storage/SearchIndex.h"
#include "StoreTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono;
using Ids = std::vector<std::int64_t>;

// 1 March 2025, 09:00 UTC. A fixed time lets a saved record be compared for equality with the one
// read back.
const system_clock::time_point sample = sys_days{2025y / 3 / 1} + 9h;

// A mailbox's two counters as one value, so that an expectation checks both and a failure shows
// both.
struct Counters {
    std::int64_t unread = 0;
    std::int64_t total = 0;

    friend bool operator==(const Counters&, const Counters&) = default;
};

// GoogleTest finds this by argument-dependent lookup when it prints a failed comparison, so it has
// to stay in the namespace of Counters.
std::ostream& operator<<(std::ostream& out, const Counters& counters)
{
    return out << "{unread " << counters.unread << ", total " << counters.total << "}";
}

class MailStoreTest : public testing::StoreTest {
protected:
    std::int64_t count(const std::string& sql)
    {
        // The result of step is not checked, so the query must yield a row, as an aggregate like
        // COUNT(*) does. Result columns are numbered from 0, while bound parameters start at 1.
        return read([&](Connection& db) {
            Statement statement = db.prepare(sql);
            statement.step();
            return statement.columnInt64(0);
        });
    }

    // Builds an account without an id or an explicit kind. Accounts from this helper therefore
    // share one kind, and their addresses must differ by more than letter case.
    static Account account(std::string email, AccountStatus status = AccountStatus::active, std::int64_t sortOrder = 0)
    {
        return Account{.email = std::move(email),
            .displayName = "Work",
            .color = "teal",
            .status = status,
            .sortOrder = sortOrder,
            .createdAt = sample};
    }

    std::int64_t addAccount(std::string email, AccountStatus status = AccountStatus::active, std::int64_t sortOrder = 0)
    {
        // save returns the stored record with its id filled in, which is why the optional can be
        // dereferenced. A refused save throws before that.
        return *AccountStore(store).save(account(std::move(email), status, sortOrder)).id;
    }

    std::int64_t addMailbox(std::int64_t accountId, const std::string& path, MailboxRole role = MailboxRole::custom,
        std::int64_t sortOrder = 0)
    {
        // The remote id comes from the path, so "INBOX" gives "remote-INBOX". Two mailboxes of one
        // account need different paths, while separate accounts may both have an "INBOX".
        Mailbox mailbox(std::nullopt, accountId, "remote-" + path, path, path, role);
        mailbox.sortOrder = sortOrder;
        return *AccountStore(store).save(mailbox).id;
    }

    // Builds an unsaved message. The counter is raised before use, so the first one is "m1" and
    // each call yields a new remote id; a test that wants a clash has to copy an id on purpose.
    Message message(std::int64_t accountId, bool seen = false, bool flagged = false)
    {
        return Message{.accountId = accountId,
            .remoteId = "m" + std::to_string(++remoteCounter),
            .subject = "Hello",
            .fromAddr = "someone@example.org",
            .date = sample,
            .isSeen = seen,
            .isFlagged = flagged};
    }

    std::int64_t addMessage(std::int64_t accountId, const Ids& mailboxes, bool seen = false, bool flagged = false)
    {
        // The empty last argument gives no per-mailbox numbers for the links. An empty mailbox
        // list is allowed too and stores a message that is in no mailbox.
        return *MessageStore(store).save(message(accountId, seen, flagged), mailboxes, {}).id;
    }

    // Writes the state straight into the row and calls no recount, so a test that goes on to read
    // mailbox counters must cause one itself.
    void setScreenerState(std::int64_t messageId, const char* state)
    {
        write([&](Connection& db) {
            db.execute("UPDATE message SET screener_state = ? WHERE id = ?", std::string(state), messageId);
        });
    }

    // Reads the counters as they are kept in the mailbox row, right or wrong. An unknown mailbox
    // fails the expectation on step instead of passing as zeros.
    Counters stored(std::int64_t mailboxId)
    {
        return read([&](Connection& db) {
            Statement statement = db.prepare("SELECT unread_count, total_count FROM mailbox WHERE id = ?");
            statement.bind(1, mailboxId);
            EXPECT_TRUE(statement.step());
            return Counters{statement.columnInt64(0), statement.columnInt64(1)};
        });
    }

    // Counted from the rows without the store's statement, as the counter rules say.
    Counters fresh(std::int64_t mailboxId)
    {
        // A message without a screener state holds NULL, and NULL <> 'pending' is not true in SQL,
        // so the inner COALESCE is needed for it to count as unread. The outer one turns the NULL
        // that SUM gives for a mailbox without messages into 0. Held messages are left out of
        // unread but stay in the total: one unread and one held message give {1, 2}.
        return read([&](Connection& db) {
            Statement statement = db.prepare(R"sql(
                SELECT COALESCE(SUM(CASE WHEN m.is_seen = 0 AND COALESCE(m.screener_state, '') <> 'pending'
                                         THEN 1 ELSE 0 END), 0),
                       COUNT(*)
                FROM message_mailbox mm JOIN message m ON m.id = mm.message_id
                WHERE mm.mailbox_id = ?)sql");
            statement.bind(1, mailboxId);
            statement.step();
            return Counters{statement.columnInt64(0), statement.columnInt64(1)};
        });
    }

    void expectCountersMatchRows()
    {
        // The ids are collected first, so the reads made by stored and fresh start after this one
        // has finished and are not nested in it.
        const Ids all = read([](Connection& db) {
            Ids ids;
            Statement statement = db.prepare("SELECT id FROM mailbox");
            while (statement.step()) {
                ids.push_back(statement.columnInt64(0));
            }
            return ids;
        });
        for (const std::int64_t id : all) {
            EXPECT_EQ(stored(id), fresh(id)) << "mailbox " << id;
        }
    }

    std::int64_t unifiedUnread()
    {
        return read([](Connection& db) { return SidebarStore::unifiedUnreadCount(db); });
    }

    std::int64_t flagged()
    {
        return read([](Connection& db) { return SidebarStore::flaggedCount(db); });
    }

    std::vector<AccountTree> trees()
    {
        return read([](Connection& db) { return SidebarStore::accountTrees(db); });
    }

    Ids search(const std::string& text)
    {
        return read([&](Connection& db) { return SearchIndex::search(db, text, 10, sample); });
    }

    // GoogleTest builds a new fixture object for each test, so numbering starts again at "m1".
    int remoteCounter = 0;
};

// --- Transaction convention ---

TEST_F(MailStoreTest, StaticFormsJoinTheCallersWriteAndVanishWithItsRollback)
{
    const std::int64_t owner = addAccount("me@example.com");
    const std::int64_t inbox = addMailbox(owner, "INBOX", MailboxRole::inbox);
    // Starts in no mailbox, so the link inserted below is the one thing that could move the
    // counters.
    const std::int64_t unread = addMessage(owner, {});

    // write has to let the exception through after rolling back. Until then the new link is
    // visible to mailboxIds, because it reads over the same connection.
    EXPECT_THROW(write([&](Connection& db) {
        db.execute("INSERT INTO message_mailbox (message_id, mailbox_id) VALUES (?, ?)", unread, inbox);
        MailboxCounters::recount(db, {inbox});
        EXPECT_EQ(MessageStore::mailboxIds(db, unread), std::set<std::int64_t>{inbox});
        // The static form neither committed nor ended the caller's transaction.
        EXPECT_TRUE(db.isInTransaction());
        throw std::runtime_error("caller fails after the recount");
    }),
        std::runtime_error);

    // The recount had brought the row to {1, 1} inside the transaction; zeros show that this
    // update was rolled back along with the link.
    EXPECT_EQ(stored(inbox), (Counters{0, 0}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM message_mailbox"), 0);
}

TEST_F(MailStoreTest, InstanceWritesCommitAndAFailingOneLeavesNothing)
{
    const std::int64_t owner = addAccount("me@example.com");
    const std::int64_t inbox = addMailbox(owner, "INBOX", MailboxRole::inbox);
    const std::int64_t archive = addMailbox(owner, "Archive", MailboxRole::archive);
    const std::int64_t kept = addMessage(owner, {inbox});
    EXPECT_EQ(stored(inbox), (Counters{1, 1}));

    // Listing a mailbox twice breaks the link's primary key after the message row and the first
    // link were written: the whole save goes.
    Message moved = message(owner);
    EXPECT_THROW(MessageStore(store).save(moved, {archive, archive}, {}), DatabaseError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM message"), 1);
    EXPECT_EQ(stored(archive), (Counters{0, 0}));

    // The same for an existing message: its row and old links stay as they were.
    Message existing = read([&](Connection& db) { return *fetchByKey<Message>(db, kept); });
    existing.subject = "Changed";
    // archive is a valid mailbox and 9999 is not, so the save fails although part of its work was
    // possible. The changed subject must not survive either.
    EXPECT_THROW(MessageStore(store).save(existing, {archive, 9999}, {}), DatabaseError);
    EXPECT_EQ(read([&](Connection& db) { return fetchByKey<Message>(db, kept)->subject; }), "Hello");
    EXPECT_EQ(read([&](Connection& db) { return MessageStore::mailboxIds(db, kept); }), std::set<std::int64_t>{inbox});
    expectCountersMatchRows();
}

// --- Accounts and mailboxes ---

TEST_F(MailStoreTest, SavingAnAccountInsertsUpdatesAndKeepsAGivenId)
{
    Account first = AccountStore(store).save(account("me@example.com"));
    ASSERT_TRUE(first.id);

    // The record now carries an id, so saving it again updates that row, and the count below stays
    // at 1.
    first.displayName = "Private";
    const Account updated = AccountStore(store).save(first);
    EXPECT_EQ(updated, first);
    EXPECT_EQ(count("SELECT COUNT(*) FROM account"), 1);
    EXPECT_EQ(read([&](Connection& db) { return *fetchByKey<Account>(db, *first.id); }), first);

    Account withId = account("other@example.com");
    // An id that no row has yet leads to an insert under that very id, not to an update that finds
    // nothing.
    withId.id = 42;
    EXPECT_EQ(AccountStore(store).save(withId).id, 42);
    EXPECT_EQ(read([](Connection& db) { return fetchByKey<Account>(db, std::int64_t{42}); }), withId);
}

TEST_F(MailStoreTest, AnAccountWithTheSameKindAndAddressInAnyCaseIsRefused)
{
    const Account original = AccountStore(store).save(account("me@example.com"));
    Account clash = account("ME@Example.COM");
    // The different name would show up in the last comparison if the refused save had overwritten
    // the original row.
    clash.displayName = "Clash";
    EXPECT_THROW(AccountStore(store).save(clash), DatabaseError);

    // The same address under another kind is another account.
    Account gmail = account("ME@Example.COM");
    gmail.kind = AccountKind::gmail;
    EXPECT_NO_THROW(AccountStore(store).save(gmail));

    EXPECT_EQ(count("SELECT COUNT(*) FROM account"), 2);
    EXPECT_EQ(read([&](Connection& db) { return *fetchByKey<Account>(db, *original.id); }), original);
}

TEST_F(MailStoreTest, SavingAMailboxInsertsUpdatesAndRefusesADuplicateRemoteId)
{
    const std::int64_t owner = addAccount("me@example.com");
    // The mailbox has no id yet, so this inserts; the save after the change to isFavorite has one
    // and updates.
    Mailbox inbox
        = AccountStore(store).save(Mailbox(std::nullopt, owner, "INBOX", "Inbox", std::nullopt, MailboxRole::inbox));
    ASSERT_TRUE(inbox.id);
    inbox.isFavorite = true;
    AccountStore(store).save(inbox);
    EXPECT_EQ(read([&](Connection& db) { return *fetchByKey<Mailbox>(db, *inbox.id); }), inbox);

    // It shares the owner and the remote id "INBOX" with the first mailbox. The different display
    // name doesn't make it another mailbox.
    EXPECT_THROW(AccountStore(store).save(Mailbox(std::nullopt, owner, "INBOX", "Other")), DatabaseError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM mailbox"), 1);
}

TEST_F(MailStoreTest, DeletingAnAccountCascadesButKeepsSettingsBlobsAndOtherAccounts)
{
    const std::int64_t gone = addAccount("gone@example.com");
    const std::int64_t stays = addAccount("stays@example.com");
    const std::int64_t goneInbox = addMailbox(gone, "INBOX", MailboxRole::inbox);
    const std::int64_t staysInbox = addMailbox(stays, "INBOX", MailboxRole::inbox);

    // The blob is a file outside the database, so the cascade can't reach it. The check after the
    // deletion expects it to be still there.
    const std::string bodyKey = store.blobs().put(toBytes("body"));
    Message withBody = message(gone);
    withBody.bodyBlob = bodyKey;
    const SearchDocument document("quarterly report", "", "", "", "");
    const Ids ids = MessageStore(store).insertBatch({
        {.message = withBody, .mailboxIds = {goneInbox}, .document = document},
        {.message = message(stays), .mailboxIds = {staysInbox}, .document = document},
    });
    write([&](Connection& db) {
        db.execute("INSERT INTO thread (account_id, last_date) VALUES (?, '2025-03-01 09:00:00.000')", gone);
        // last_insert_rowid() is the id of the thread inserted one statement earlier on this
        // connection. Another insert between the two would link the message to the wrong row.
        db.execute("UPDATE message SET thread_id = last_insert_rowid() WHERE id = ?", ids[0]);
        db.execute("INSERT INTO identity (account_id, email) VALUES (?, 'gone@example.com')", gone);
        db.execute("INSERT INTO sync_state (account_id, mailbox_id) VALUES (?, ?)", gone, goneInbox);
    });
    // The account id appears here just as text in the key, so the setting doesn't go with the
    // account.
    MessageStore(store).setSetting("account." + std::to_string(gone) + ".problem", "\"needsSignIn\"");
    const Ids before = search("quarterly");
    // Compared as sets, because both messages match the same document text and their order is not
    // what is tested.
    ASSERT_EQ(std::set<std::int64_t>(before.begin(), before.end()), (std::set<std::int64_t>{ids[0], ids[1]}));

    AccountStore(store).deleteAccount(gone);

    // A table name can't be a bound parameter, so it is joined into the text from this fixed list.
    for (const char* table : {"mailbox", "message", "thread", "identity", "sync_state"}) {
        EXPECT_EQ(
            count(std::string("SELECT COUNT(*) FROM ") + table + " WHERE account_id = " + std::to_string(gone)), 0)
            << table;
    }
    // Links are found through the mailbox id here, apart from the tables above that are searched
    // by account_id.
    EXPECT_EQ(count("SELECT COUNT(*) FROM message_mailbox WHERE mailbox_id = " + std::to_string(goneInbox)), 0);
    EXPECT_EQ(search("quarterly"), Ids{ids[1]});
    EXPECT_TRUE(store.blobs().contains(bodyKey));
    EXPECT_EQ(MessageStore(store).setting("account." + std::to_string(gone) + ".problem"), "\"needsSignIn\"");
    EXPECT_EQ(stored(staysInbox), (Counters{1, 1}));
    ASSERT_EQ(trees().size(), 1u);
    EXPECT_EQ(trees()[0].id(), stays);
}

TEST_F(MailStoreTest, DeletingAnUnknownAccountChangesNothing)
{
    const std::int64_t owner = addAccount("me@example.com");
    addMessage(owner, {addMailbox(owner, "INBOX", MailboxRole::inbox)});
    const auto before = trees();

    // The one account has the id owner, so owner + 100 belongs to none. Deleting it must neither
    // throw nor touch that account's rows.
    EXPECT_NO_THROW(AccountStore(store).deleteAccount(owner + 100));
    EXPECT_EQ(trees(), before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM message"), 1);
}

// --- Sidebar ---

TEST_F(MailStoreTest, AnEmptyDatabaseHasNoTreesAndZeroCounts)
{
    EXPECT_TRUE(trees().empty());
    EXPECT_EQ(unifiedUnread(), 0);
    EXPECT_EQ(flagged(), 0);
}

TEST_F(MailStoreTest, TreesFollowAccountSortOrderAndTheSidebarsRoleRank)
{
    // Added first but with sort order 2, so it must come out last. The next two accounts share 0
    // and are expected in the order they were added; being paused doesn't hide one from the trees.
    const std::int64_t last = addAccount("last@example.com", AccountStatus::active, 2);
    const std::int64_t first = addAccount("first@example.com", AccountStatus::active, 0);
    const std::int64_t empty = addAccount("empty@example.com", AccountStatus::paused, 0);

    // Inserted out of order, with sort orders that would put the roles elsewhere if they came first;
    // "alpha" before "Beta" only when letter case is ignored.
    const std::int64_t custom1 = addMailbox(first, "aaa", MailboxRole::custom, 1);
    const std::int64_t trash = addMailbox(first, "Trash", MailboxRole::trash, 0);
    const std::int64_t beta = addMailbox(first, "Beta", MailboxRole::custom, 0);
    const std::int64_t spam = addMailbox(first, "Junk", MailboxRole::spam, 0);
    const std::int64_t sent = addMailbox(first, "Sent", MailboxRole::sent, 0);
    const std::int64_t alpha = addMailbox(first, "alpha", MailboxRole::custom, 0);
    const std::int64_t archive = addMailbox(first, "Archive", MailboxRole::archive, 0);
    const std::int64_t drafts = addMailbox(first, "Drafts", MailboxRole::drafts, 0);
    const std::int64_t inbox = addMailbox(first, "INBOX", MailboxRole::inbox, 9);
    const std::int64_t otherInbox = addMailbox(last, "INBOX", MailboxRole::inbox, 0);

    const auto result = trees();
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0].id(), first);
    EXPECT_EQ(result[1].id(), empty);
    EXPECT_EQ(result[2].id(), last);

    Ids order;
    for (const Mailbox& mailbox : result[0].mailboxes) {
        order.push_back(*mailbox.id);
    }
    // Role decides first: the inbox leads despite its sort order of 9, and custom mailboxes come
    // last. Among those, sort order decides before the name, so alpha and Beta with 0 precede
    // "aaa" with 1.
    EXPECT_EQ(order, (Ids{inbox, drafts, sent, archive, spam, trash, alpha, beta, custom1}));
    EXPECT_TRUE(result[1].mailboxes.empty());
    // ASSERT stops the test here, since indexing an empty list on the next line would be
    // undefined.
    ASSERT_EQ(result[2].mailboxes.size(), 1u);
    EXPECT_EQ(result[2].mailboxes[0].id, otherInbox);
}

TEST_F(MailStoreTest, TreesAreEqualFieldByFieldAndHashAlike)
{
    const std::int64_t owner = addAccount("me@example.com");
    addMailbox(owner, "INBOX", MailboxRole::inbox);
    // at throws if there is no tree, where an index would read past the end. Two separate reads
    // give two independently built values to compare.
    const AccountTree tree = trees().at(0);
    const AccountTree copy = trees().at(0);
    EXPECT_EQ(tree, copy);
    EXPECT_EQ(std::hash<AccountTree>{}(tree), std::hash<AccountTree>{}(copy));

    AccountTree changedMailbox = tree;
    changedMailbox.mailboxes[0].unreadCount = 3;
    AccountTree changedAccount = tree;
    changedAccount.account.color = "red";
    AccountTree noMailboxes = tree;
    noMailboxes.mailboxes.clear();
    EXPECT_NE(changedMailbox, tree);
    EXPECT_NE(changedAccount, tree);
    EXPECT_NE(noMailboxes, tree);
    // Five values go in and four remain, because copy equals tree. That needs equal trees to hash
    // alike as well as compare equal.
    const std::unordered_set<AccountTree> distinct{tree, copy, changedMailbox, changedAccount, noMailboxes};
    EXPECT_EQ(distinct.size(), 4u);

    // An account that was never saved has no id, and the tree reports 0 for it.
    EXPECT_EQ(AccountTree{.account = account("new@example.com")}.id(), 0);
}

TEST_F(MailStoreTest, UnifiedUnreadSumsTheInboxesOfActiveAccountsOnly)
{
    const std::int64_t active = addAccount("active@example.com");
    const std::int64_t paused = addAccount("paused@example.com", AccountStatus::paused);
    const std::int64_t failing = addAccount("error@example.com", AccountStatus::error);
    const std::int64_t inbox = addMailbox(active, "INBOX", MailboxRole::inbox);
    const std::int64_t secondInbox = addMailbox(active, "Other INBOX", MailboxRole::inbox);
    const std::int64_t label = addMailbox(active, "Label");
    addMessage(active, {inbox, label});
    addMessage(active, {inbox});
    addMessage(active, {inbox}, true);
    addMessage(active, {secondInbox});
    addMessage(active, {label});
    addMessage(paused, {addMailbox(paused, "INBOX", MailboxRole::inbox)});
    addMessage(failing, {addMailbox(failing, "INBOX", MailboxRole::inbox)});

    // One held by the screener is not unread yet.
    const std::int64_t held = addMessage(active, {inbox});
    setScreenerState(held, "pending");
    // The held message was counted as unread when it was added and setScreenerState changes just
    // its own row, so the inbox is recounted before its counter is summed.
    write([&](Connection& db) { MailboxCounters::recount(db, {inbox}); });

    // Two unread messages in the first inbox and one in the second make 3. The message that is
    // also under the label counts once, since labels are not summed; the one under the label
    // alone, the seen one, the held one and those of the paused and failing accounts add nothing.
    EXPECT_EQ(unifiedUnread(), 3);
    expectCountersMatchRows();
}

TEST_F(MailStoreTest, FlaggedCountsActiveAccountsOnceEachAndSkipsScreenerHeldMessages)
{
    const std::int64_t active = addAccount("active@example.com");
    const std::int64_t paused = addAccount("paused@example.com", AccountStatus::paused);
    const std::int64_t failing = addAccount("error@example.com", AccountStatus::error);
    const std::int64_t inbox = addMailbox(active, "INBOX", MailboxRole::inbox);
    const std::int64_t label = addMailbox(active, "Label");

    addMessage(active, {inbox, label}, false, true);
    addMessage(active, {inbox}, false, false);
    const std::int64_t snoozed = addMessage(active, {inbox}, true, true);
    write([&](Connection& db) {
        // Snoozing into the far future must not take a message out of the flagged count.
        db.execute("UPDATE message SET snoozed_until = '2099-01-01 00:00:00.000' WHERE id = ?", snoozed);
    });
    setScreenerState(addMessage(active, {inbox}, false, true), "pending");
    setScreenerState(addMessage(active, {inbox}, false, true), "blocked");
    addMessage(paused, {}, false, true);
    addMessage(failing, {}, false, true);
    // Each message that does not count is taken off once, whatever else rules it out, and an
    // unflagged one held by the screener is not taken off at all.
    setScreenerState(addMessage(paused, {}, false, true), "pending");
    setScreenerState(addMessage(active, {inbox}, false, false), "pending");

    // The three are the message in two mailboxes, counted once, the snoozed one and the blocked
    // one. Of the screener states used here, "pending" alone excludes a message; being seen or
    // blocked does not.
    EXPECT_EQ(flagged(), 3);
}

// --- Local flag updates and recount ---

TEST_F(MailStoreTest, MarkingSeenRecountsEveryMailboxOfTheMessage)
{
    const std::int64_t owner = addAccount("me@example.com");
    const std::int64_t inbox = addMailbox(owner, "INBOX", MailboxRole::inbox);
    const std::int64_t label = addMailbox(owner, "Label");
    const std::int64_t both = addMessage(owner, {inbox, label});
    addMessage(owner, {inbox});
    EXPECT_EQ(stored(inbox), (Counters{2, 2}));
    EXPECT_EQ(stored(label), (Counters{1, 1}));

    MessageStore(store).setSeen(both, true);
    EXPECT_EQ(stored(inbox), (Counters{1, 2}));
    EXPECT_EQ(stored(label), (Counters{0, 1}));
    // Marking a seen message again must leave the numbers alone. Code that subtracted one per call
    // would bring the inbox to {0, 2} here.
    MessageStore(store).setSeen(both, true);
    EXPECT_EQ(stored(inbox), (Counters{1, 2}));
    EXPECT_EQ(stored(label), (Counters{0, 1}));

    MessageStore(store).setSeen(both, false);
    EXPECT_EQ(stored(inbox), (Counters{2, 2}));
    EXPECT_EQ(stored(label), (Counters{1, 1}));
    expectCountersMatchRows();
}

TEST_F(MailStoreTest, ScreenerHeldMessagesNeverCountAsUnreadButSnoozedOnesDo)
{
    const std::int64_t owner = addAccount("me@example.com");
    const std::int64_t inbox = addMailbox(owner, "INBOX", MailboxRole::inbox);
    const std::int64_t held = addMessage(owner, {inbox});
    setScreenerState(held, "pending");
    const std::int64_t snoozed = addMessage(owner, {inbox});
    write([&](Connection& db) {
        db.execute("UPDATE message SET snoozed_until = '2099-01-01 00:00:00.000' WHERE id = ?", snoozed);
    });

    // The recount covers the whole inbox. The held message is out of the unread number in either
    // state and the snoozed one stays in it, so {1, 2} is right both now and after the flag is
    // turned back.
    MessageStore(store).setSeen(held, true);
    EXPECT_EQ(stored(inbox), (Counters{1, 2}));
    MessageStore(store).setSeen(held, false);
    EXPECT_EQ(stored(inbox), (Counters{1, 2}));
    expectCountersMatchRows();
}

TEST_F(MailStoreTest, RecountReplacesDriftedCountersAndSkipsUnknownIds)
{
    const std::int64_t owner = addAccount("me@example.com");
    const std::int64_t inbox = addMailbox(owner, "INBOX", MailboxRole::inbox);
    const std::int64_t other = addMailbox(owner, "Other");
    addMessage(owner, {inbox});
    addMessage(owner, {inbox}, true);
    // As the offline queue leaves them after increments that raced a sync.
    write([&](Connection& db) { db.execute("UPDATE mailbox SET unread_count = 7, total_count = 0"); });

    // No mailbox has the id inbox + 1000, and it must not keep the inbox from being corrected. The
    // inbox holds one unread and one seen message, hence {1, 2}.
    write([&](Connection& db) { MailboxCounters::recount(db, {inbox, inbox + 1000}); });
    EXPECT_EQ(stored(inbox), (Counters{1, 2}));
    // The wrong numbers set above stay, because a recount touches just the mailboxes it is given.
    EXPECT_EQ(stored(other), (Counters{7, 0}));
}

TEST_F(MailStoreTest, FlaggingChangesNoCounterButTheFlaggedCount)
{
    const std::int64_t owner = addAccount("me@example.com");
    const std::int64_t inbox = addMailbox(owner, "INBOX", MailboxRole::inbox);
    const std::int64_t id = addMessage(owner, {inbox});
    // A wrong value is planted on purpose: the real unread number is 1, so a recount during
    // setFlagged would replace the 5 and be noticed.
    write([&](Connection& db) { db.execute("UPDATE mailbox SET unread_count = 5 WHERE id = ?", inbox); });

    MessageStore(store).setFlagged(id, true);
    EXPECT_EQ(flagged(), 1);
    EXPECT_EQ(stored(inbox), (Counters{5, 1}));
    MessageStore(store).setFlagged(id, false);
    EXPECT_EQ(flagged(), 0);
}

TEST_F(MailStoreTest, UpdatesOfUnknownMessagesChangeNothing)
{
    const std::int64_t owner = addAccount("me@example.com");
    const std::int64_t inbox = addMailbox(owner, "INBOX", MailboxRole::inbox);
    const std::int64_t id = addMessage(owner, {inbox});
    const auto before = trees();

    // There is a single message in the database, so id + 1 is unknown. The trees carry the
    // counters, so comparing them also covers any stray recount.
    EXPECT_NO_THROW(MessageStore(store).setSeen(id + 1, true));
    EXPECT_NO_THROW(MessageStore(store).setFlagged(id + 1, true));
    EXPECT_NO_THROW(MessageStore(store).deleteMessage(id + 1));
    EXPECT_EQ(trees(), before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM message WHERE is_seen = 0 AND is_flagged = 0"), 1);
    // An unknown message yields an empty set rather than an error.
    EXPECT_TRUE(read([&](Connection& db) { return MessageStore::mailboxIds(db, id + 1); }).empty());
}

TEST_F(MailStoreTest, DeletingAMessageRecountsItsMailboxesAndDropsItFromSearch)
{
    const std::int64_t owner = addAccount("me@example.com");
    const std::int64_t inbox = addMailbox(owner, "INBOX", MailboxRole::inbox);
    const std::int64_t label = addMailbox(owner, "Label");
    const SearchDocument document("invoice march", "", "", "", "");
    const Ids ids = MessageStore(store).insertBatch({
        {.message = message(owner), .mailboxIds = {inbox, label}, .document = document},
        {.message = message(owner, true), .mailboxIds = {inbox}, .document = std::nullopt},
    });
    // Proves that the message could be found before the deletion; without this the empty result
    // afterwards would mean little.
    ASSERT_EQ(search("invoice"), Ids{ids[0]});

    MessageStore(store).deleteMessage(ids[0]);
    // The seen message is left in the inbox, so its total is 1 with nothing unread, while the
    // label has lost its only message.
    EXPECT_EQ(stored(inbox), (Counters{0, 1}));
    EXPECT_EQ(stored(label), (Counters{0, 0}));
    EXPECT_TRUE(search("invoice").empty());
    expectCountersMatchRows();
}

TEST_F(MailStoreTest, SavingAMessageReplacesItsLinksAndRecountsOldAndNewMailboxes)
{
    const std::int64_t owner = addAccount("me@example.com");
    const std::int64_t a = addMailbox(owner, "A");
    const std::int64_t b = addMailbox(owner, "B");
    const std::int64_t c = addMailbox(owner, "C");
    // The number for b is given although the message is not put in b. It must not create a link,
    // which the links read back at the end would reveal.
    Message saved = MessageStore(store).save(message(owner), {a, c}, {{a, 11}, {b, 99}});
    EXPECT_EQ(stored(a), (Counters{1, 1}));

    saved.isSeen = true;
    saved = MessageStore(store).save(saved, {b, c}, {{b, 22}});
    // The mailbox the message left is recounted too. A recount of the new list {b, c} alone would
    // leave a at {1, 1}.
    EXPECT_EQ(stored(a), (Counters{0, 0}));
    EXPECT_EQ(stored(b), (Counters{0, 1}));
    EXPECT_EQ(stored(c), (Counters{0, 1}));
    const auto links = read([&](Connection& db) {
        return fetchAll<MessageMailbox>(
            db, "SELECT * FROM message_mailbox WHERE message_id = ? ORDER BY mailbox_id", *saved.id);
    });
    // The number 22 belongs to b. c was given none, so its link holds no value, and the 99 from
    // the first save has not come back.
    EXPECT_EQ(links, (std::vector<MessageMailbox>{{*saved.id, b, 22}, {*saved.id, c, std::nullopt}}));
    // save returns the record as it is stored, so later code can go on with the returned value
    // without reading it again.
    EXPECT_EQ(read([&](Connection& db) { return *fetchByKey<Message>(db, *saved.id); }), saved);
}

TEST_F(MailStoreTest, InsertBatchStoresAllInOrderOrNothing)
{
    const std::int64_t owner = addAccount("me@example.com");
    const std::int64_t inbox = addMailbox(owner, "INBOX", MailboxRole::inbox);
    const std::int64_t label = addMailbox(owner, "Label");

    // An empty batch is valid: it returns no ids and adds no rows.
    EXPECT_TRUE(MessageStore(store).insertBatch({}).empty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM message"), 0);

    const Ids ids = MessageStore(store).insertBatch({
        {.message = message(owner), .mailboxIds = {inbox, label}, .document = SearchDocument("alpha", "", "", "", "")},
        {.message = message(owner, true), .mailboxIds = {inbox}, .document = std::nullopt},
        {.message = message(owner), .mailboxIds = {}, .document = std::nullopt},
    });
    ASSERT_EQ(ids.size(), 3u);
    // The ids come back in the order of the items, so a caller can match ids[i] with the i-th
    // item.
    EXPECT_LT(ids[0], ids[1]);
    EXPECT_LT(ids[1], ids[2]);
    EXPECT_EQ(stored(inbox), (Counters{1, 2}));
    EXPECT_EQ(stored(label), (Counters{1, 1}));
    EXPECT_EQ(search("alpha"), Ids{ids[0]});
    // Just the first item has a search document, so it alone is marked as indexed; the others are
    // stored without that time.
    EXPECT_EQ(count("SELECT COUNT(*) FROM message WHERE indexed_at IS NOT NULL"), 1);

    // The fifth item reuses an account's remote id: none of the batch is kept.
    std::vector<MessageStore::BatchItem> batch;
    for (int index = 0; index < 5; ++index) {
        batch.push_back({.message = message(owner), .mailboxIds = {inbox}, .document = std::nullopt});
    }
    // message gave the five items different remote ids, so this copy is the single clash. The
    // first four could be stored, which makes the failure on the last one a test of the rollback.
    batch[4].message.remoteId = batch[0].message.remoteId;
    EXPECT_THROW(MessageStore(store).insertBatch(batch), DatabaseError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM message"), 3);
    // Had the first four been kept, the inbox would read {5, 6}.
    EXPECT_EQ(stored(inbox), (Counters{1, 2}));

    // So does a link to a mailbox that doesn't exist.
    EXPECT_THROW(
        MessageStore(store).insertBatch({{.message = message(owner), .mailboxIds = {label + 50}, .document = {}}}),
        DatabaseError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM message"), 3);
    expectCountersMatchRows();
}

// --- Settings ---

TEST_F(MailStoreTest, SettingsAreOneRowPerExactKey)
{
    // A key that was never set gives no value, which differs from a stored empty text.
    EXPECT_EQ(MessageStore(store).setting("theme"), std::nullopt);

    MessageStore(store).setSetting("theme", "\"dark\"");
    // Setting the same key again replaces its value instead of adding a row. Keys are compared
    // exactly, so "Theme" below is a setting of its own, and values come back as the same text,
    // quotes included.
    MessageStore(store).setSetting("theme", "\"light\"");
    MessageStore(store).setSetting("Theme", "{\"a\":1}");
    EXPECT_EQ(MessageStore(store).setting("theme"), "\"light\"");
    EXPECT_EQ(MessageStore(store).setting("Theme"), "{\"a\":1}");
    EXPECT_EQ(count("SELECT COUNT(*) FROM setting WHERE key = 'theme'"), 1);
}

// --- Default store ---

class ScopedDataHome {
public:
    // Points XDG_DATA_HOME at the given folder until the object goes out of scope. The environment
    // belongs to the whole process, so code on other threads sees the change as well.
    explicit ScopedDataHome(const std::filesystem::path& path)
    {
        if (const char* previous = std::getenv("XDG_DATA_HOME")) {
            // The value is copied into a string because the pointer from getenv may no longer be
            // valid after setenv.
            previous_ = previous;
        }
        ::setenv("XDG_DATA_HOME", path.c_str(), 1);
    }
    ~ScopedDataHome()
    {
        // A variable that was not set before must be removed again; setting it to an empty text
        // would leave a different environment behind.
        if (previous_) {
            ::setenv("XDG_DATA_HOME", previous_->c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
    }

private:
    // Empty when the variable was not set at all, which is not the same as being set to an empty
    // text.
    std::optional<std::string> previous_;
};

TEST(MailStoreDefault, OpensTheDatabaseAndBlobFolderInTheDataFolder)
{
    // Declared before dataHome, so it is destroyed after it: the variable has its old value back
    // before the folder object goes away.
    testing::TemporaryDirectory home;
    const ScopedDataHome dataHome(home.path());
    const std::filesystem::path dataFolder = home.path() / "Corvane";

    {
        // The inner block ends this store's life before the second one is opened, so the setting
        // read below must come from the database file and not from memory.
        const MailStore store = MailStore::openDefault();
        EXPECT_EQ(store.blobs().directory(), dataFolder / "blobs");
        EXPECT_TRUE(std::filesystem::exists(dataFolder / "corvane.sqlite"));
        MessageStore(store).setSetting("opened", "true");
    }
    const MailStore reopened = MailStore::openDefault();
    EXPECT_EQ(MessageStore(reopened).setting("opened"), "true");
}

}  // namespace
}  // namespace corvane
