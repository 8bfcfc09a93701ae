/*
 * Tests how Ingestion merges what a server sends into stored messages: batches of messages, flag
 * changes, deletions, renames and bodies. Incoming fields are merged with the stored row, folder
 * links and the thread are set from the server's copy, and queued actions that have not failed are
 * then replayed on top. Mailbox counters, thread counts and the search index have to follow within
 * the same write. The tests compare single rows with expected ones, and the randomised ones
 * compare counters and search results with a fresh scan of the data. Tests that need stale
 * counters or local state plant them through SQL before the next call.
 */
#include "Coding/StoredForms.h"
#include "Database/DatabaseError.h"
#include "Ingestion/Ingestion.h"
#include "Queue/QueueStore.h"
#include "Storage/AppDatabase.h"
#include "Storage/MailStore.h"
#include "Storage/MailboxCounters.h"
#include "Storage/MessageStore.h"
#include "Storage/ReaderStore.h"
#include "Storage/Records.h"
#include "Storage/SearchIndex.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <latch>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono;
using Ids = std::set<std::int64_t>;
using State = QueuedAction::State;
// (unread, total) of a mailbox; (messages, unread) of a thread.
using Counters = std::pair<std::int64_t, std::int64_t>;

const system_clock::time_point march1 = sys_days{2025y / 3 / 1} + 9h;

// Leaves isSeen at its default, so such a message counts as one unread. The recipient is the
// fixture's own account address and the sender is not, which the address test relies on.
Message header(const std::string& remoteId, const std::string& subject = "Hello")
{
    return Message{.remoteId = remoteId,
        .messageIdHeader = "<" + remoteId + "@example.com>",
        .subject = subject,
        .fromName = "Ann",
        .fromAddr = "ann@example.com",
        .to = {EmailAddress{.name = "Me", .address = "me@example.com"}},
        .date = march1,
        .snippet = "first lines"};
}

// The mailboxes are given by remote id and resolved to rows when the batch is applied. A name that
// matches no mailbox is dropped there.
RemoteMessage remote(
    Message message, std::optional<std::string> thread = std::nullopt, std::vector<std::string> mailboxes = {"INBOX"})
{
    return RemoteMessage{std::move(message), std::move(thread), std::move(mailboxes)};
}

class RemoteMessagesTest : public ::testing::Test {
protected:
    // Declared before the store because the store's initialiser uses its path. Members are
    // destroyed in reverse order, so the directory also outlives the blob store inside it.
    testing::TemporaryDirectory folder;
    std::shared_ptr<AppDatabase> database = AppDatabase::inMemory();
    MailStore store{database, BlobStore(folder.path() / "blobs")};
    std::int64_t account = 0;
    std::int64_t inbox = 0;
    std::int64_t archive = 0;
    std::int64_t label = 0;

    // The account comes first because the mailboxes refer to its id. One of the three is a label,
    // so link changes are tested across folders and labels alike.
    void SetUp() override
    {
        account = addAccount("me@example.com");
        inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
        archive = addMailbox(account, "Archive", MailboxRole::archive);
        label = addMailbox(account, "Work", MailboxRole::custom, true);
    }

    // A plain write, without the change record that countedWrite hands to its body. SQL run
    // through here can leave the stored counters stale, which some tests do on purpose.
    template <class Body>
    auto write(Body&& body)
    {
        return database->writer().write(std::forward<Body>(body));
    }

    std::int64_t addAccount(const std::string& email, AccountKind kind = AccountKind::imap)
    {
        return write([&](Connection& db) {
            Account row{.kind = kind, .email = email, .color = "blue", .createdAt = sys_days{2025y / 1 / 1}};
            insert(db, row);
            return *row.id;
        });
    }

    std::int64_t addMailbox(std::int64_t accountId, const std::string& remoteId, MailboxRole role, bool isLabel = false)
    {
        return write([&](Connection& db) {
            Mailbox mailbox(std::nullopt, accountId, remoteId, remoteId, std::nullopt, role, isLabel);
            insert(db, mailbox);
            return *mailbox.id;
        });
    }

    // Adds the queue row without touching the message. A test that needs the local effect at once
    // calls QueueStore::applyLocally itself; otherwise the effect appears when the next ingestion
    // replays the action.
    std::int64_t queue(std::int64_t messageId, const MailAction& action, State state = State::pending)
    {
        return write([&](Connection& db) {
            PendingOperation operation{.accountId = account,
                .op = std::string(toString(action.kind())),
                .payload = QueueStore::encode(QueuePayload{.messageId = messageId, .action = action, .state = state}),
                .createdAt = march1};
            insert(db, operation);
            return *operation.id;
        });
    }

    // Applies a batch of one and returns the id of its row; at(0) throws if no id comes back.
    std::int64_t apply(RemoteMessage message)
    {
        return Ingestion(store).applyRemoteMessages(account, {std::move(message)}).at(0);
    }

    // Returns nothing when the query has no row. A comparison in the SELECT, such as kind = 'pdf',
    // comes back as 1 or 0, so text columns can be checked with an integer too.
    template <class... Parameters>
    std::optional<std::int64_t> scalar(const std::string& sql, const Parameters&... parameters)
    {
        return write([&](Connection& db) -> std::optional<std::int64_t> {
            Statement statement = db.prepare(sql);
            statement.bindAll(parameters...);
            if (!statement.step()) {
                return std::nullopt;
            }
            return statement.optionalInt64(0);
        });
    }

    // The message must exist, as the result is dereferenced unchecked. Tests of a deletion ask
    // MessageStore directly instead.
    Message stored(std::int64_t id) { return *MessageStore(store).message(id); }

    Ids links(std::int64_t messageId)
    {
        return write([&](Connection& db) {
            const auto ids = MessageStore::mailboxIds(db, messageId);
            return Ids(ids.begin(), ids.end());
        });
    }

    Counters counters(std::int64_t mailboxId)
    {
        const auto mailbox = write([&](Connection& db) { return *fetchByKey<Mailbox>(db, mailboxId); });
        return {mailbox.unreadCount, mailbox.totalCount};
    }

    // The pair is (messages, unread), the reverse of counters(): Counters(1, 0) is one read
    // message here, but one unread out of none there. An empty result means that the thread's row
    // is gone.
    std::optional<Counters> threadCounters(std::int64_t threadId)
    {
        const auto thread = write([&](Connection& db) { return fetchByKey<MailThread>(db, threadId); });
        if (!thread) {
            return std::nullopt;
        }
        return Counters(thread->messageCount, thread->unreadCount);
    }

    Ids search(const std::string& text)
    {
        // The limit is far above the number of messages a test stores, so a result is not cut
        // short.
        const auto ids = write([&](Connection& db) { return SearchIndex::search(db, text, 10'000, march1); });
        return Ids(ids.begin(), ids.end());
    }

    // Every stored counter against a fresh count from the rows.
    void expectCountersMatchRows()
    {
        write([&](Connection& db) {
            // A message held by the screener counts in the total but not as unread. The IS NULL
            // test is needed because NULL <> 'pending' is NULL in SQL, which would leave out the
            // messages that were never screened.
            Statement mailboxes = db.prepare(R"sql(
                SELECT id, unread_count, total_count,
                       (SELECT COUNT(*) FROM message_mailbox mm JOIN message m ON m.id = mm.message_id
                        WHERE mm.mailbox_id = mailbox.id AND m.is_seen = 0
                          AND (m.screener_state IS NULL OR m.screener_state <> 'pending')),
                       (SELECT COUNT(*) FROM message_mailbox mm WHERE mm.mailbox_id = mailbox.id)
                FROM mailbox
            )sql");
            while (mailboxes.step()) {
                SCOPED_TRACE("mailbox " + std::to_string(mailboxes.columnInt64(0)));
                // Columns 1 and 2 are the stored figures, columns 3 and 4 the counted ones.
                EXPECT_EQ(mailboxes.columnInt64(1), mailboxes.columnInt64(3));
                EXPECT_EQ(mailboxes.columnInt64(2), mailboxes.columnInt64(4));
            }
            // The LEFT JOIN keeps a thread that has no messages, so that it can be reported. SUM
            // over its one empty row is NULL, hence the COALESCE. Unlike the mailbox counters, a
            // thread's unread count includes messages held by the screener.
            Statement threads = db.prepare(R"sql(
                SELECT t.id, t.message_count, t.unread_count, t.last_date,
                       COUNT(m.id), COALESCE(SUM(m.is_seen = 0), 0), MAX(m.date)
                FROM thread t LEFT JOIN message m ON m.thread_id = t.id
                GROUP BY t.id
            )sql");
            while (threads.step()) {
                SCOPED_TRACE("thread " + std::to_string(threads.columnInt64(0)));
                EXPECT_GT(threads.columnInt64(4), 0) << "a thread without messages survived";
                EXPECT_EQ(threads.columnInt64(1), threads.columnInt64(4));
                EXPECT_EQ(threads.columnInt64(2), threads.columnInt64(5));
                EXPECT_EQ(threads.columnText(3), threads.columnText(6));
            }
        });
    }
};

// Merge rules

TEST_F(RemoteMessagesTest, ResyncTakesTheServersFieldsAndKeepsWhatOnlyThisSideKnows)
{
    // This copy carries fields that meet different rules below: some stay once set, some are kept
    // while the new copy lacks them, and the spam score and category simply follow the incoming
    // copy.
    Message first = header("1:1:INBOX");
    first.isFlagged = true;
    first.isAnswered = true;
    first.hasAttachments = true;
    first.listUnsubscribe = "<mailto:off@example.com>";
    first.listUnsubscribePost = "List-Unsubscribe=One-Click";
    first.spamScore = 0.5;
    first.category = "promotions";
    const std::int64_t id = apply(remote(first));
    Ingestion(store).saveBody(id, "body words", std::string("<p>body</p>"),
        {{.partId = "2", .filename = "a.pdf", .mimeType = "application/pdf", .size = 1}});
    // Local state, set after the body is saved and before the snapshot, so that the snapshot holds
    // everything the re-sync has to keep.
    write([&](Connection& db) {
        db.execute("UPDATE message SET snoozed_until = '2025-04-01 08:00:00.000', screener_state = 'pending' "
                   "WHERE id = ?",
            id);
    });
    const Message local = stored(id);

    Message again = header("1:1:INBOX", "Changed subject");
    again.id = 4242;  // the stored row's id wins over whatever the engine carried
    again.accountId = 99;
    again.fromName = std::nullopt;
    again.fromAddr = "bob@example.com";
    again.cc = {EmailAddress{.name = std::nullopt, .address = "cc@example.com"}};
    again.date = march1 + 1h;
    again.snippet = "new snippet";
    again.size = 2048;
    again.isSeen = true;
    again.isDraft = true;
    again.authResults = "spf=pass";
    EXPECT_EQ(apply(remote(again)), id);

    // Starts from the incoming copy and then lists the fields that must come from elsewhere. A
    // field not listed has to take the incoming value; for spamScore and category that means going
    // back to their defaults.
    Message expected = again;
    expected.id = id;
    expected.accountId = account;
    expected.isAnswered = true;
    expected.hasAttachments = true;
    expected.listUnsubscribe = first.listUnsubscribe;
    expected.listUnsubscribePost = first.listUnsubscribePost;
    expected.bodyState = BodyState::full;
    expected.bodyBlob = local.bodyBlob;
    expected.htmlBlob = local.htmlBlob;
    expected.snoozedUntil = local.snoozedUntil;
    // The entry in the search index was built from the saved body and is not rebuilt by a re-sync,
    // so its time stays too.
    expected.indexedAt = local.indexedAt;
    EXPECT_EQ(stored(id), expected);
    EXPECT_EQ(scalar("SELECT screener_state = 'pending' FROM message WHERE id = ?", id), 1);

    // Present unsubscribe headers replace the stored ones.
    Message third = again;
    third.listUnsubscribe = "<https://example.com/off>";
    third.listUnsubscribePost = std::nullopt;
    apply(remote(third));
    EXPECT_EQ(stored(id).listUnsubscribe, "<https://example.com/off>");
    // The two headers are merged one by one: the missing one keeps its stored value although the
    // other was replaced.
    EXPECT_EQ(stored(id).listUnsubscribePost, first.listUnsubscribePost);
}

TEST_F(RemoteMessagesTest, AnsweredAndAttachmentMarksStayOnceSetButUpdateFlagsSetsAnsweredAsTheServerSays)
{
    struct Case {
        bool stored;
        bool incoming;
        bool expected;
    };
    // For a re-sync the expected value is "stored or incoming". The third case differs for
    // updateFlags, which takes the incoming value and so turns true back into false.
    const std::vector<Case> cases{{false, false, false}, {false, true, true}, {true, false, true}, {true, true, true}};
    int number = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(number);
        // The trace is made before the increment, so trace 0 belongs to "sticky-1".
        const std::string remoteId = "sticky-" + std::to_string(++number);
        Message message = header(remoteId);
        message.isAnswered = test.stored;
        message.hasAttachments = test.stored;
        const std::int64_t id = apply(remote(message));
        message.isAnswered = test.incoming;
        message.hasAttachments = test.incoming;
        apply(remote(message));
        EXPECT_EQ(stored(id).isAnswered, test.expected);
        EXPECT_EQ(stored(id).hasAttachments, test.expected);

        Ingestion(store).updateFlags(
            account, {{remoteId, {.seen = false, .flagged = false, .answered = test.incoming}}});
        EXPECT_EQ(stored(id).isAnswered, test.incoming);
    }
}

TEST_F(RemoteMessagesTest, ANewRowIsStoredAsTheEngineGaveItUnderTheCallsAccount)
{
    Message message = header("new");
    // No account has this id; the row must go under the account passed to the call.
    message.accountId = 77;
    // For a new row the body state and snooze time are taken from the engine's copy. In a re-sync
    // they stay as stored.
    message.bodyState = BodyState::full;
    message.snoozedUntil = march1 + 24h;
    const std::int64_t id = apply(remote(message, std::nullopt, {}));
    Message expected = message;
    expected.id = id;
    expected.accountId = account;
    // The ingestion sets this time itself, so it is copied from the row and merely checked to be
    // present.
    expected.indexedAt = stored(id).indexedAt;
    EXPECT_TRUE(expected.indexedAt);
    EXPECT_EQ(stored(id), expected);
    EXPECT_EQ(scalar("SELECT screener_state IS NULL FROM message WHERE id = ?", id), 1);
}

TEST_F(RemoteMessagesTest, TheSameMessageTwiceIsOneRowWithOneSetOfLinks)
{
    // Repeats on two levels: INBOX twice within one message, and the same message twice within one
    // batch.
    const RemoteMessage message = remote(header("1:7:INBOX"), "t", {"INBOX", "Work", "INBOX"});
    const auto ids = Ingestion(store).applyRemoteMessages(account, {message, message});
    // The result has one id per entry of the batch, in order, so a repeated entry repeats its id.
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], ids[1]);
    EXPECT_EQ(apply(message), ids[0]);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM message"), 1);
    EXPECT_EQ(links(ids[0]), (Ids{inbox, label}));
    EXPECT_EQ(counters(inbox), Counters(1, 1));
    EXPECT_EQ(threadCounters(*stored(ids[0]).threadId), Counters(1, 1));
}

TEST_F(RemoteMessagesTest, AnEmptyBatchWritesNothing)
{
    EXPECT_TRUE(Ingestion(store).applyRemoteMessages(account, {}).empty());
    Ingestion(store).deleteRemoteMessages(account, {});
    Ingestion(store).updateFlags(account, {});
    EXPECT_EQ(Ingestion(store).removeFromSingleFolder(account, {}, inbox), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM message"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM thread"), 0);
}

TEST_F(RemoteMessagesTest, AFailedBatchLeavesNothingBehind)
{
    apply(remote(header("kept"), "t0"));
    // The in-memory pool has one connection, so a temporary trigger sees the batch's writes.
    write([](Connection& db) {
        db.execute("CREATE TEMP TRIGGER poison BEFORE INSERT ON message WHEN NEW.remote_id = 'poison' "
                   "BEGIN SELECT RAISE(ABORT, 'poisoned'); END");
    });
    // The poisoned message is last. By then "a" has been inserted and "kept" has been renamed and
    // moved to another thread, so there is real work to undo.
    std::vector<RemoteMessage> batch{
        remote(header("a"), "t1"), remote(header("kept", "Renamed"), "t1"), remote(header("poison"), "t2")};
    EXPECT_THROW(Ingestion(store).applyRemoteMessages(account, batch), DatabaseError);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM message"), 1);
    // Only t0 is left; the threads made for this batch went with it.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM thread"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM message_mailbox"), 1);
    EXPECT_EQ(stored(*scalar("SELECT id FROM message")).subject, "Hello");
    // The search index is written in the same transaction, so the old subject must still be found.
    EXPECT_EQ(search("hello").size(), 1u);
    EXPECT_EQ(counters(inbox), Counters(1, 1));
}

// Threads and folders

TEST_F(RemoteMessagesTest, MessagesWithOneRemoteThreadIdShareAThreadUntilTheLastIsDeleted)
{
    // The thread's subject drops the reply and forward prefixes and is lower-cased: "Re: Fwd:
    // Hello" becomes "hello". The second message's different subject does not replace it.
    Message first = header("m1", "Re: Fwd: Hello");
    Message second = header("m2", "Something else");
    second.date = march1 + 2h;
    second.isSeen = true;
    const auto ids = Ingestion(store).applyRemoteMessages(account, {remote(first, "conv"), remote(second, "conv")});
    const std::int64_t thread = *stored(ids[0]).threadId;
    EXPECT_EQ(stored(ids[1]).threadId, thread);
    const auto row = write([&](Connection& db) { return *fetchByKey<MailThread>(db, thread); });
    EXPECT_EQ(row,
        (MailThread{.id = thread,
            .accountId = account,
            .remoteThreadId = "conv",
            .subjectNorm = "hello",
            .lastDate = march1 + 2h,
            .messageCount = 2,
            .unreadCount = 1}));
    EXPECT_EQ(Ingestion(store).remoteThreadId(thread), "conv");
    EXPECT_EQ(Ingestion(store).remoteThreadId(thread + 100), std::nullopt);

    // Another account's conversation with the same key is its own thread.
    const std::int64_t other = addAccount("other@example.com");
    // Message and thread carry the same remote ids as in the first account, so a match made
    // without the account would join the two threads.
    const auto otherId = Ingestion(store).applyRemoteMessages(other, {remote(header("m1"), "conv")}).at(0);
    EXPECT_NE(stored(otherId).threadId, thread);

    // The second message was the read one, so one unread message remains. Deleting that as well
    // must remove the thread's row.
    Ingestion(store).deleteRemoteMessages(account, {"m2"});
    EXPECT_EQ(threadCounters(thread), Counters(1, 1));
    Ingestion(store).deleteRemoteMessages(account, {"m1"});
    EXPECT_EQ(threadCounters(thread), std::nullopt);
    expectCountersMatchRows();
}

TEST_F(RemoteMessagesTest, WithoutARemoteThreadIdTheMessageKeepsTheThreadItCarries)
{
    const std::int64_t id = apply(remote(header("m1"), "conv"));
    const std::int64_t thread = *stored(id).threadId;
    Message message = header("m1");
    // There is no remote thread id this time, so the row id in the message itself decides.
    message.threadId = thread;
    apply(remote(message));
    EXPECT_EQ(stored(id).threadId, thread);

    // No key and no carried thread: the stored link is not carried over, and the empty thread goes.
    apply(remote(header("m1")));
    EXPECT_EQ(stored(id).threadId, std::nullopt);
    EXPECT_EQ(threadCounters(thread), std::nullopt);
}

TEST_F(RemoteMessagesTest, FolderLinksFollowTheServerAndBothFoldersAreRecounted)
{
    const std::int64_t id = apply(remote(header("m"), std::nullopt, {"INBOX", "Work"}));
    EXPECT_EQ(counters(inbox), Counters(1, 1));
    // The links are replaced, not merged: INBOX and Work are dropped because they are no longer
    // named. "Nowhere" matches no mailbox and is skipped without failing the batch.
    apply(remote(header("m"), std::nullopt, {"Archive", "Nowhere"}));
    EXPECT_EQ(links(id), Ids{archive});
    EXPECT_EQ(counters(inbox), Counters(0, 0));
    EXPECT_EQ(counters(label), Counters(0, 0));
    EXPECT_EQ(counters(archive), Counters(1, 1));
    EXPECT_EQ(Ingestion(store).remoteIds(account, archive), std::vector<std::string>{"m"});
    EXPECT_TRUE(Ingestion(store).remoteIds(account, inbox).empty());
}

// Queued actions

TEST_F(RemoteMessagesTest, APendingSeenSurvivesAResyncThatSaysUnseenButAFailedOneDoesNot)
{
    const auto ids
        = Ingestion(store).applyRemoteMessages(account, {remote(header("read"), "t1"), remote(header("failed"), "t2")});
    queue(ids[0], MailAction::setSeen(true), State::running);
    queue(ids[1], MailAction::setSeen(true), State::failed);
    // Queue rows alone change no message, so their effect is applied here. Going through
    // countedWrite moves the stored counters along with it.
    store.database()->countedWrite([&](Connection& db, MailboxCounters::Changes& counters) {
        QueueStore::applyLocally(db, MailAction::setSeen(true), account, ids[0], counters);
        QueueStore::applyLocally(db, MailAction::setSeen(true), account, ids[1], counters);
    });
    EXPECT_EQ(counters(inbox), Counters(0, 2));

    // Both copies arrive unseen again. The merge takes that over, and replaying the running action
    // then sets the first message back to seen; the failed action is not replayed, so one of the
    // two is unread.
    Ingestion(store).applyRemoteMessages(account, {remote(header("read"), "t1"), remote(header("failed"), "t2")});
    EXPECT_TRUE(stored(ids[0]).isSeen);
    EXPECT_FALSE(stored(ids[1]).isSeen);
    EXPECT_EQ(counters(inbox), Counters(1, 2));
    EXPECT_EQ(threadCounters(*stored(ids[0]).threadId), Counters(1, 0));
    expectCountersMatchRows();
}

TEST_F(RemoteMessagesTest, APendingMoveKeepsTheMessageInItsDestinationAndBothFoldersAreRecounted)
{
    const std::int64_t id = apply(remote(header("m")));
    // The move is queued but not applied, so the message is still in INBOX. Its arrival in Archive
    // comes from the replay after the next sync has linked it to INBOX again.
    queue(id, MailAction::move(inbox, archive));
    // Differences alone would keep whatever the counters held: counters this process did not
    // write are counted in full.
    write([&](Connection& db) { db.execute("UPDATE mailbox SET unread_count = 7, total_count = 7"); });
    apply(remote(header("m")));
    EXPECT_EQ(links(id), Ids{archive});
    EXPECT_EQ(counters(inbox), Counters(0, 0));
    EXPECT_EQ(counters(archive), Counters(1, 1));

    // A server flag change is replayed over too.
    queue(id, MailAction::setFlagged(true));
    // The queued flag wins over flagged = false, while seen = true is taken over because no queued
    // action concerns it. The one message in Archive is then read, hence (0, 1).
    Ingestion(store).updateFlags(account, {{"m", {.seen = true, .flagged = false, .answered = false}}});
    EXPECT_TRUE(stored(id).isFlagged);
    EXPECT_TRUE(stored(id).isSeen);
    EXPECT_EQ(counters(archive), Counters(0, 1));
}

// Rows that only ever went through this store's writes, with queued actions and the screener
// in play, keep counters equal to a fresh count.
TEST_F(RemoteMessagesTest, CountersAfterEveryBatchEqualAFreshCountFromTheRows)
{
    const std::vector<std::string> mailboxes{"INBOX", "Archive", "Work", "Unknown"};
    // The C++ standard fixes the output of mt19937 for a given seed, so the same sequence is drawn
    // in every run and a failure can be repeated.
    std::mt19937 random(20250301);
    const auto pick = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
    const auto makeBatch = [&](int first, int count) {
        std::vector<RemoteMessage> batch;
        for (int index = first; index < first + count; ++index) {
            Message message = header("r" + std::to_string(index));
            message.isSeen = pick(2) == 0;
            message.date = march1 + minutes(pick(10'000));
            std::vector<std::string> held;
            for (const std::string& mailbox : mailboxes) {
                // Each mailbox is held with a chance of one in three, and "Unknown" is never
                // created. About (2/3)^3, or 30 %, of the messages therefore end up without a
                // link, which the counters must cope with too.
                if (pick(3) == 0) {
                    held.push_back(mailbox);
                }
            }
            std::optional<std::string> thread;
            // One message in four has no remote thread; the others share twelve, so threads gain
            // and lose members between batches.
            if (pick(4) != 0) {
                thread = "t" + std::to_string(pick(12));
            }
            batch.push_back(remote(message, thread, held));
        }
        return batch;
    };

    auto ids = Ingestion(store).applyRemoteMessages(account, makeBatch(0, 60));
    expectCountersMatchRows();
    for (std::size_t index = 0; index < ids.size(); index += 3) {
        const std::vector<MailAction> actions{MailAction::setSeen(true), MailAction::move(inbox, archive),
            MailAction::label(label), MailAction::setSeen(false), MailAction::archive(inbox)};
        // The loop visits 20 of the 60 messages. The action repeats after five visits and the
        // state alternates with each one, so every pair of action and state occurs twice.
        const MailAction& action = actions[index / 3 % actions.size()];
        queue(ids[index], action, index % 2 == 0 ? State::pending : State::failed);
        store.database()->countedWrite([&](Connection& db, MailboxCounters::Changes& counters) {
            QueueStore::applyLocally(db, action, account, ids[index], counters);
        });
    }
    write([&](Connection& db) {
        // Runs after the actions and past the counter bookkeeping, so the recount that follows is
        // needed before the counters are exact again.
        db.execute("UPDATE message SET screener_state = 'pending' WHERE id % 5 = 0");
        MailboxCounters::recount(db, {inbox, archive, label});
    });

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // The rounds cover r0 to r49, r20 to r69 and r40 to r89. Most entries therefore meet
        // stored rows, and later rounds add new ones as well.
        Ingestion(store).applyRemoteMessages(account, makeBatch(round * 20, 50));
        expectCountersMatchRows();
        std::map<std::string, Ingestion::RemoteFlags> flags;
        for (int index = 0; index < 30; ++index) {
            flags["r" + std::to_string(pick(70))] = {pick(2) == 0, pick(2) == 0, pick(2) == 0};
        }
        Ingestion(store).updateFlags(account, flags);
        expectCountersMatchRows();
        // The two names may be equal, already deleted or protected by a queued action; the
        // counters have to be right in each case.
        Ingestion(store).deleteRemoteMessages(
            account, {"r" + std::to_string(pick(70)), "r" + std::to_string(pick(70))});
        expectCountersMatchRows();
    }
}

// The counters are carried forward by differences where this process knows them exact; every
// other write in between (a screener's or the store's full recount, a new mailbox with the
// server's figures, a failed batch) must leave them equal to a full count all the same.
TEST_F(RemoteMessagesTest, CountersCarriedForwardEqualAFullRecountThroughRandomWrites)
{
    // The fixed seed makes a failing step recur with the same build, and the trace below names the
    // step.
    std::mt19937 random(1701);
    const auto pick = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
    std::vector<std::string> mailboxes{"INBOX", "Archive", "Work", "Unknown"};
    const auto someMailboxes = [&] {
        std::vector<std::string> held;
        for (const std::string& mailbox : mailboxes) {
            if (pick(3) == 0) {
                held.push_back(mailbox);
            }
        }
        return held;
    };
    // With 120 possible ids and 400 steps, names soon repeat, so batches mix new messages with
    // re-syncs of stored ones.
    const auto remoteId = [&] { return "r" + std::to_string(pick(120)); };

    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        // Of the twenty values, 8 apply messages, 2 delete, 3 change flags, 2 act as the screener,
        // 2 move a message locally, and one each removes from a folder, fails a batch and adds a
        // folder.
        const int kind = pick(20);
        if (kind < 8) {
            // New messages and re-syncs that move stored ones, a remote id now and then twice.
            std::vector<RemoteMessage> batch;
            for (int count = pick(6) + 1; count > 0; --count) {
                Message message = header(remoteId());
                message.isSeen = pick(2) == 0;
                batch.push_back(remote(message, "t" + std::to_string(pick(8)), someMailboxes()));
            }
            Ingestion(store).applyRemoteMessages(account, std::move(batch));
        } else if (kind < 10) {
            Ingestion(store).deleteRemoteMessages(account, {remoteId(), remoteId()});
        } else if (kind < 13) {
            std::map<std::string, Ingestion::RemoteFlags> flags;
            for (int count = pick(5) + 1; count > 0; --count) {
                flags[remoteId()] = {pick(2) == 0, pick(2) == 0, false};
            }
            Ingestion(store).updateFlags(account, flags);
        } else if (kind < 15) {
            // The screener holds or releases a sender's messages and recounts their mailboxes.
            write([&](Connection& db) {
                // An empty optional stands for NULL and releases the messages; "pending" holds
                // them. The update bypasses the counter bookkeeping, which is why all mailboxes
                // are recounted in the same write.
                db.execute("UPDATE message SET screener_state = ? WHERE id % 7 = ?",
                    pick(2) == 0 ? std::optional<std::string>("pending") : std::optional<std::string>(), pick(7));
                Ids all;
                Statement ids = db.prepare("SELECT id FROM mailbox");
                while (ids.step()) {
                    all.insert(ids.columnInt64(0));
                }
                MailboxCounters::recount(db, all);
            });
        } else if (kind < 17) {
            // A local move by the store's own writer, which counts in full.
            const auto id = scalar("SELECT id FROM message ORDER BY random() LIMIT 1");
            // There is no id while the message table is empty; the step then does nothing.
            if (id) {
                MessageStore(store).save(stored(*id), {pick(2) == 0 ? inbox : archive}, {});
            }
        } else if (kind < 18) {
            Ingestion(store).removeFromSingleFolder(account, {remoteId(), remoteId()}, pick(2) == 0 ? inbox : archive);
        } else if (kind < 19) {
            // A batch that fails half-way leaves no counter behind.
            write([&](Connection& db) {
                // IF NOT EXISTS because this branch can run more than once. The trigger stays in
                // place afterwards and does not disturb other steps, as no other message has the
                // remote id "refused".
                db.execute("CREATE TEMP TRIGGER IF NOT EXISTS refuse BEFORE INSERT ON message "
                           "WHEN NEW.remote_id = 'refused' BEGIN SELECT RAISE(ABORT, 'refused'); END");
            });
            // The first message is valid, so the batch has already written something when the
            // second one is refused.
            std::vector<RemoteMessage> batch{remote(header(remoteId()), std::nullopt, someMailboxes()),
                remote(header("refused"), std::nullopt, someMailboxes())};
            EXPECT_THROW(Ingestion(store).applyRemoteMessages(account, std::move(batch)), DatabaseError);
        } else {
            // A new folder arrives with the server's counts, not ours.
            Mailbox added(
                std::nullopt, account, "New" + std::to_string(step), "New", std::nullopt, MailboxRole::custom, false);
            // These figures match no stored rows. They must be gone by the check at the end of the
            // step, which the message applied below brings about.
            added.unreadCount = 40;
            added.totalCount = 90;
            std::vector<Mailbox> list{added};
            // The sync deletes mailboxes that its list leaves out, so the existing ones have to be
            // sent along with the new one.
            write([&](Connection& db) {
                for (Mailbox& mailbox : fetchAll<Mailbox>(db, "SELECT * FROM mailbox WHERE account_id = ?", account)) {
                    list.push_back(mailbox);
                }
            });
            Ingestion(store).syncMailboxes(account, list, false);
            // Later steps can now put messages into this folder too.
            mailboxes.push_back(added.remoteId);
            // Until a write touches it, the folder shows what the server said.
            Message message = header(remoteId());
            message.isSeen = pick(2) == 0;
            Ingestion(store).applyRemoteMessages(account, {remote(message, std::nullopt, {added.remoteId})});
        }
        expectCountersMatchRows();
        // The checks inside the helper do not end the test on failure. Stopping here keeps the
        // first wrong step from being buried under the errors that follow from it.
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
}

TEST_F(RemoteMessagesTest, TheQueuesChangesAreKeptByTheNextBatch)
{
    const auto held = apply(remote(header("held")));
    const auto other = apply(remote(header("other")));
    write([&](Connection& db) {
        // A held message is left out of the unread count but stays in the total, so two unseen
        // messages give (1, 2).
        db.execute("UPDATE message SET screener_state = 'pending' WHERE id = ?", held);
        MailboxCounters::recount(db, {inbox});
    });
    EXPECT_EQ(counters(inbox), Counters(1, 2));
    // The queue changes the stored counters between two batches; the next batch must neither
    // undo that nor count on its own figures.
    store.database()->countedWrite([&](Connection& db, MailboxCounters::Changes& counters) {
        // Marking the held message as seen must not lower the unread count, because it was not
        // part of it. Only the other message takes it from 1 to 0.
        QueueStore::applyLocally(db, MailAction::setSeen(true), account, held, counters);
        QueueStore::applyLocally(db, MailAction::setSeen(true), account, other, counters);
    });
    EXPECT_EQ(counters(inbox), Counters(0, 2));

    apply(remote(header("third")));
    // The stored (0, 2) plus one unseen message. A batch that went on from figures of its own
    // would miss what the queue wrote in between.
    EXPECT_EQ(counters(inbox), Counters(1, 3));
    expectCountersMatchRows();
}

// Search

// Tokens as the index's tokeniser finds them in plain ASCII text: runs of letters and digits,
// lower-cased.
std::set<std::string> words(const std::string& text)
{
    std::set<std::string> result;
    std::string word;
    for (const char character : text + " ") {
        // The cast is needed because isalnum and tolower are undefined for negative values, which
        // a plain char can hold.
        if (std::isalnum(static_cast<unsigned char>(character))) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
        } else if (!word.empty()) {
            result.insert(word);
            word.clear();
        }
    }
    return result;
}

TEST_F(RemoteMessagesTest, SearchFindsExactlyWhatAPlainScanOfTheIndexedTextsFinds)
{
    // Same length and distinct, so that the prefix match on a typed word finds no other word.
    const std::vector<std::string> vocabulary{
        "amber", "birch", "cedar", "delta", "ember", "flint", "grove", "haven", "ivory", "jolly", "koala", "lemon"};
    std::mt19937 random(7);
    const auto word = [&] { return vocabulary[random() % vocabulary.size()]; };
    const auto person = [&](bool named) {
        return EmailAddress{.name = named ? std::optional(word() + " " + word()) : std::nullopt,
            .address = word() + "@" + word() + ".example"};
    };
    const auto makeMessage = [&](int index) {
        Message message = header("s" + std::to_string(index), word() + " " + word());
        message.fromName = random() % 2 ? std::optional(word()) : std::nullopt;
        message.fromAddr = word() + "@mail.example";
        message.to = {person(true), person(false)};
        message.cc = {person(random() % 2 == 0)};
        // Neither Bcc nor Reply-To is indexed: the scan below leaves them out too.
        message.bcc = {person(true)};
        message.replyTo = {person(true)};
        message.snippet = word() + ", " + word() + "!";
        return message;
    };

    // Rebuilds the text a message should be found by from its subject, sender, To and Cc, the body
    // or else the snippet, and the attachment names.
    const auto textOf = [](const Message& message, const std::string& bodyOrSnippet, const std::string& names) {
        std::string text = message.subject + " " + message.fromName.value_or("") + " " + message.fromAddr;
        for (const auto* list : {&message.to, &message.cc}) {
            for (const EmailAddress& entry : *list) {
                text += " " + entry.name.value_or("") + " " + entry.address;
            }
        }
        return text + " " + bodyOrSnippet + " " + names;
    };

    std::vector<RemoteMessage> batch;
    for (int index = 0; index < 40; ++index) {
        batch.push_back(remote(makeMessage(index)));
    }
    const auto ids = Ingestion(store).applyRemoteMessages(account, batch);

    // A quarter get a body with attachments; their entries must survive the re-sync below.
    std::map<std::int64_t, std::string> bodies;
    for (std::size_t index = 0; index < ids.size(); index += 4) {
        const std::string body = word() + " " + word();
        // The second name is a MIME encoded word in which =2E is a dot. It is indexed in decoded
        // form, so the word inside it must be found.
        Ingestion(store).saveBody(ids[index], body, std::nullopt,
            {{.partId = "2", .filename = word() + ".pdf", .mimeType = "application/pdf", .size = 1},
                {.partId = "3", .filename = "=?utf-8?Q?" + word() + "=2Etxt?=", .mimeType = "text/plain", .size = 1}});
        bodies[ids[index]] = body;
    }

    // The server's copies come again with other snippets.
    for (RemoteMessage& entry : batch) {
        // Only messages without a body should become findable by the new snippet. For the others
        // the body stays the indexed text.
        entry.message.snippet = word() + " " + word();
    }
    Ingestion(store).applyRemoteMessages(account, batch);

    std::map<std::int64_t, std::string> indexedText;
    for (std::size_t index = 0; index < batch.size(); ++index) {
        const std::int64_t id = ids[index];
        std::string names;
        write([&](Connection& db) {
            // The names are read back from the table rather than remembered, so the scan uses them
            // as they were decoded on saving.
            Statement statement = db.prepare("SELECT filename FROM attachment WHERE message_id = ?");
            statement.bind(1, id);
            while (statement.step()) {
                names += statement.columnText(0) + " ";
            }
        });
        const auto body = bodies.find(id);
        const Message& message = batch[index].message;
        // The expected text uses the saved body where there is one and the latest snippet
        // otherwise. If the re-sync had rebuilt an entry from its snippet, the comparison below
        // would differ.
        indexedText[id] = textOf(message, body != bodies.end() ? body->second : message.snippet, names);
    }
    for (const std::string& term : vocabulary) {
        Ids expected;
        for (const auto& [id, text] : indexedText) {
            if (words(text).contains(term)) {
                expected.insert(id);
            }
        }
        // Equality of the sets catches both a missing hit and a stale one left over from an
        // earlier snippet.
        EXPECT_EQ(search(term), expected) << term;
    }
}

TEST(SearchDocumentTest, HoldsTheTextsAMessageIsFoundBy)
{
    Message message = header("m", "Quarterly report");
    message.fromName = "Ann Berg";
    message.to = {EmailAddress{.name = "Bo", .address = "bo@example.com"}, EmailAddress{.address = "cy@example.com"}};
    message.cc = {EmailAddress{.name = "", .address = "di@example.com"}};
    message.bcc = {EmailAddress{.name = "Hidden", .address = "hidden@example.com"}};
    message.replyTo = {EmailAddress{.address = "reply@example.com"}};
    // Without a body the snippet takes its place in the document.
    EXPECT_EQ(Ingestion::document(message, std::nullopt),
        SearchDocument("Quarterly report", "Ann Berg ann@example.com",
            "Bo bo@example.com cy@example.com  di@example.com", "first lines", ""));
    message.fromName = std::nullopt;
    EXPECT_EQ(Ingestion::document(message, std::string("the body")).fromText, "ann@example.com");
    EXPECT_EQ(Ingestion::document(message, std::string("the body")).bodyText, "the body");
    message.fromName = "";
    EXPECT_EQ(Ingestion::document(message, std::nullopt).fromText, " ann@example.com");
}

// Deletions

TEST_F(RemoteMessagesTest, DeletionSparesMessagesThatAPendingOrRunningActionNames)
{
    struct Case {
        const char* remoteId;
        std::optional<State> action;
        bool kept;
    };
    const std::vector<Case> cases{{"pending", State::pending, true}, {"running", State::running, true},
        {"failed", State::failed, false}, {"none", std::nullopt, false}};
    // A remote id that was never stored comes first, so it must not stop the others from being
    // handled.
    std::vector<std::string> remoteIds{"never-stored"};
    std::map<std::string, std::int64_t> ids;
    for (const Case& test : cases) {
        ids[test.remoteId] = apply(remote(header(test.remoteId), "t"));
        if (test.action) {
            queue(ids[test.remoteId], MailAction::setFlagged(true), *test.action);
        }
        remoteIds.push_back(test.remoteId);
    }
    // Read before the deletion, since the message it is taken from is among those deleted.
    const std::int64_t thread = *stored(ids["none"]).threadId;

    Ingestion(store).deleteRemoteMessages(account, remoteIds);
    for (const Case& test : cases) {
        EXPECT_EQ(MessageStore(store).message(ids[test.remoteId]).has_value(), test.kept) << test.remoteId;
    }
    // The pending and the running message remain, both unseen, which gives two unread of two in
    // the mailbox and in the thread.
    EXPECT_EQ(counters(inbox), Counters(2, 2));
    EXPECT_EQ(threadCounters(thread), Counters(2, 2));
}

TEST_F(RemoteMessagesTest, RemovingFromASingleFolderDeletesOnlyMessagesStillLinkedThere)
{
    const auto ids = Ingestion(store).applyRemoteMessages(
        account, {remote(header("here"), "t"), remote(header("moved"), "t", {"Archive"}), remote(header("queued"))});
    queue(ids[2], MailAction::setSeen(true));

    // The message is linked to Archive alone, so there is nothing to remove from INBOX and it must
    // stay.
    EXPECT_EQ(Ingestion(store).removeFromSingleFolder(account, {"moved"}, inbox), 0);
    EXPECT_TRUE(MessageStore(store).message(ids[1]));
    // The spared message counts too.
    EXPECT_EQ(Ingestion(store).removeFromSingleFolder(account, {"here", "moved", "queued", "unknown"}, inbox), 2);
    // Of the four names, "here" and "queued" were linked to INBOX, which explains the result of 2,
    // but "here" alone is deleted. "moved" lies elsewhere and "unknown" has no row.
    EXPECT_FALSE(MessageStore(store).message(ids[0]));
    EXPECT_TRUE(MessageStore(store).message(ids[1]));
    EXPECT_TRUE(MessageStore(store).message(ids[2]));
    EXPECT_EQ(threadCounters(*stored(ids[1]).threadId), Counters(1, 1));
    expectCountersMatchRows();
}

// A sync that moves the message to another folder may race the removal from its old one:
// whichever commits first, the message must survive in its new folder.
TEST_F(RemoteMessagesTest, RemovalFromAFolderNeverDeletesAMessageThatMovedAwayMeanwhile)
{
    // Neither order of the two calls is forced, so many rounds are run to give both a chance.
    for (int round = 0; round < 300; ++round) {
        const std::string remoteId = "race-" + std::to_string(round);
        apply(remote(header(remoteId)));
        // Both threads wait until the other has arrived, so that the two calls start as close
        // together as possible.
        std::latch start(2);
        std::thread move([&] {
            start.arrive_and_wait();
            Ingestion(store).applyRemoteMessages(account, {remote(header(remoteId), std::nullopt, {"Archive"})});
        });
        start.arrive_and_wait();
        Ingestion(store).removeFromSingleFolder(account, {remoteId}, inbox);
        // Must come before the check: a failed ASSERT returns from the test, and destroying a
        // std::thread that has not been joined ends the process. The query also needs both calls
        // to be finished.
        move.join();
        // If the removal goes first, the sync inserts the message anew in Archive; if the sync
        // goes first, the removal finds no link to INBOX. Either way there is one row linked to
        // Archive.
        ASSERT_EQ(scalar("SELECT COUNT(*) FROM message m JOIN message_mailbox mm ON mm.message_id = m.id "
                         "WHERE m.remote_id = ? AND mm.mailbox_id = ?",
                      remoteId, archive),
            1)
            << "round " << round;
    }
}

// Flags

TEST_F(RemoteMessagesTest, UpdateFlagsWritesOnlyChangedMessagesAndRecounts)
{
    const auto ids
        = Ingestion(store).applyRemoteMessages(account, {remote(header("a"), "t"), remote(header("b"), "t")});
    write([&](Connection& db) { db.execute("UPDATE mailbox SET unread_count = 40 WHERE id = ?", inbox); });
    // Unchanged flags write nothing, so the deliberately wrong counter stays.
    Ingestion(store).updateFlags(account, {{"a", {false, false, false}}, {"missing", {true, true, true}}});
    EXPECT_EQ(counters(inbox), Counters(40, 2));

    // "a" becomes read, so one of the two is unread. Subtracting from the wrong stored figure
    // would give 39 instead of 1, so the mailbox has to be counted in full.
    Ingestion(store).updateFlags(account, {{"a", {true, true, true}}, {"b", {false, true, false}}});
    EXPECT_TRUE(stored(ids[0]).isSeen);
    EXPECT_TRUE(stored(ids[0]).isFlagged);
    EXPECT_TRUE(stored(ids[0]).isAnswered);
    EXPECT_TRUE(stored(ids[1]).isFlagged);
    EXPECT_EQ(counters(inbox), Counters(1, 2));
    EXPECT_EQ(threadCounters(*stored(ids[0]).threadId), Counters(2, 1));

    // A queued move is replayed over the change, and its destination is recounted, not adjusted.
    queue(ids[1], MailAction::move(inbox, archive));
    write([&](Connection& db) {
        db.execute("UPDATE mailbox SET unread_count = 9, total_count = 9 WHERE id = ?", archive);
    });
    // The stored flag of "b" was set above, so this is a real change. The write it causes also
    // replays the queued move, which unchanged flags would not do.
    Ingestion(store).updateFlags(account, {{"b", {false, false, false}}});
    EXPECT_EQ(links(ids[1]), Ids{archive});
    EXPECT_EQ(counters(archive), Counters(1, 1));
    // INBOX is left with "a" alone, which is read.
    EXPECT_EQ(counters(inbox), Counters(0, 1));

    Ingestion(store).setAnswered(ids[1]);
    EXPECT_TRUE(stored(ids[1]).isAnswered);
}

// Remote-id renames

TEST_F(RemoteMessagesTest, RenameKeepsTheMessageAndDeletesADuplicateWithItsThreadCounts)
{
    const std::int64_t id = apply(remote(header("1:5:INBOX"), "t-old"));
    Ingestion(store).saveBody(id, "kept body", std::nullopt, {});
    // The duplicate shares its thread and folder with a second message, so both rows survive the
    // deletion and their counts can be checked.
    const auto duplicate = Ingestion(store).applyRemoteMessages(
        account, {remote(header("1:9:Archive"), "t-dup", {"Archive"}), remote(header("other"), "t-dup", {"Archive"})});
    const std::int64_t duplicateThread = *stored(duplicate[0]).threadId;

    // The new remote id is already taken by the duplicate. The message passed in keeps its row
    // with the body, and the row in its way is deleted.
    Ingestion(store).renameRemoteId(id, "1:9:Archive");
    EXPECT_EQ(stored(id).remoteId, "1:9:Archive");
    EXPECT_EQ(stored(id).bodyState, BodyState::full);
    // The duplicate's link to Archive is not taken over; a later sync has to bring it.
    EXPECT_EQ(links(id), Ids{inbox});
    EXPECT_FALSE(MessageStore(store).message(duplicate[0]));
    EXPECT_EQ(counters(archive), Counters(1, 1));
    EXPECT_EQ(threadCounters(duplicateThread), Counters(1, 1));
    EXPECT_EQ(search("kept"), Ids{id});

    // No message has this row id, so the call does nothing and does not throw.
    Ingestion(store).renameRemoteId(4242, "whatever");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM message WHERE remote_id = 'whatever'"), 0);
}

TEST_F(RemoteMessagesTest, RenameSparesADuplicateThatAQueuedActionStillNames)
{
    const std::int64_t id = apply(remote(header("1:5:INBOX")));
    const std::int64_t duplicate = apply(remote(header("1:9:Archive"), std::nullopt, {"Archive"}));
    queue(duplicate, MailAction::setSeen(true));

    // The duplicate cannot be deleted while its action is queued, so the rename is not carried out
    // either and both rows keep their remote ids.
    Ingestion(store).renameRemoteId(id, "1:9:Archive");
    ASSERT_TRUE(MessageStore(store).message(duplicate));
    EXPECT_EQ(stored(duplicate).remoteId, "1:9:Archive");
    EXPECT_EQ(stored(id).remoteId, "1:5:INBOX");
}

// Bodies

TEST_F(RemoteMessagesTest, SavingABodyStoresItsBlobsAndAnEmptyHtmlClearsTheEarlierOne)
{
    const std::int64_t id = apply(remote(header("m")));
    Ingestion(store).saveBody(id, "plain words", std::string("<b>rich</b>"), {});
    const Message withHtml = stored(id);
    EXPECT_EQ(withHtml.bodyState, BodyState::full);
    EXPECT_EQ(asStringView(store.blobs().get(*withHtml.bodyBlob)), "plain words");
    EXPECT_EQ(asStringView(store.blobs().get(*withHtml.htmlBlob)), "<b>rich</b>");

    // The empty HTML text removes the reference to the earlier blob, whereas an empty plain text
    // is still stored, as a blob of length 0.
    Ingestion(store).saveBody(id, "", std::string(), {});
    const Message plain = stored(id);
    EXPECT_EQ(plain.htmlBlob, std::nullopt);
    EXPECT_EQ(asStringView(store.blobs().get(*plain.bodyBlob)), "");
    // Saving a body replaces the index entry, so words of the earlier body are no longer found.
    EXPECT_TRUE(search("plain").empty());

    // Nothing happens for a message that is gone, and nothing is thrown.
    EXPECT_NO_THROW(Ingestion(store).saveBody(id + 1, "text", std::nullopt, {{.partId = "1", .filename = "a.pdf"}}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM attachment"), 0);
}

TEST_F(RemoteMessagesTest, AttachmentBytesAreStoredUpToTheEagerLimit)
{
    const std::int64_t id = apply(remote(header("m")));
    const auto limit = static_cast<std::size_t>(Ingestion::eagerAttachmentLimit);
    // Checks both sides of the bound: a part of exactly the limit is stored, one byte more is not.
    Bytes atLimit(limit, std::byte{'a'});
    Bytes aboveLimit(limit + 1, std::byte{'b'});
    Ingestion(store).saveBody(id, "text", std::nullopt,
        {{.partId = "2",
             .filename = "at.bin",
             .mimeType = "application/octet-stream",
             .size = static_cast<std::int64_t>(limit),
             .data = std::move(atLimit)},
            {.partId = "3",
                .filename = "above.bin",
                .mimeType = "application/octet-stream",
                .size = static_cast<std::int64_t>(limit + 1),
                .data = std::move(aboveLimit)},
            {.partId = "4", .filename = "later.bin", .mimeType = "application/octet-stream", .size = 9}});
    const auto blobOf = [&](const char* partId) {
        // Dereferences the row without a check, so it also relies on a row being written for the
        // parts whose bytes were not stored.
        return write([&](Connection& db) {
            return fetchOne<Attachment>(
                db, "SELECT * FROM attachment WHERE message_id = ? AND part_id = ?", id, std::string(partId))
                ->blob;
        });
    };
    ASSERT_TRUE(blobOf("2"));
    EXPECT_EQ(store.blobs().get(*blobOf("2")).size(), limit);
    EXPECT_EQ(blobOf("3"), std::nullopt);
    EXPECT_EQ(blobOf("4"), std::nullopt);
}

TEST_F(RemoteMessagesTest, AttachmentRowsAreDecodedClassifiedAndKeepTheirLocalState)
{
    const std::int64_t id = apply(remote(header("m")));
    // Inline and named by a content id, so saving it does not mark the message as having
    // attachments.
    const GmailMapping::AttachmentInfo logo{.partId = "1.2",
        .filename = "logo.png",
        .mimeType = "image/png",
        .size = 3,
        .contentId = "logo",
        .isInline = true,
        .data = toBytes("png")};
    // The encoded name stands for "résumé.pdf": C3 A9 is é in UTF-8. The MIME type is the generic
    // one, so the name alone tells that it is a PDF.
    const GmailMapping::AttachmentInfo resume{.partId = "2",
        .filename = "=?utf-8?Q?r=C3=A9sum=C3=A9.pdf?=",
        .mimeType = "application/octet-stream",
        .size = 10};
    Ingestion(store).saveBody(id, "see attached", std::nullopt, {logo});
    EXPECT_FALSE(stored(id).hasAttachments);

    // Lists the second part only. Saving adds or updates the parts it is given and does not delete
    // the others.
    Ingestion(store).saveBody(id, "see attached", std::nullopt, {resume});
    EXPECT_TRUE(stored(id).hasAttachments);
    const auto rows = write([&](Connection& db) {
        return fetchAll<Attachment>(db, "SELECT * FROM attachment WHERE message_id = ? ORDER BY part_id", id);
    });
    ASSERT_EQ(rows.size(), 2u);
    // A row left out of this save stays as it was.
    EXPECT_EQ(rows[0].partId, "1.2");
    EXPECT_EQ(rows[1],
        (Attachment{.id = rows[1].id,
            .messageId = id,
            .partId = "2",
            .filename = "résumé.pdf",
            .mimeType = "application/octet-stream",
            .size = 10,
            .contentId = std::nullopt,
            .isInline = false,
            .blob = std::nullopt,
            .quarantined = true}));
    EXPECT_EQ(scalar("SELECT kind = 'pdf' FROM attachment WHERE id = ?", *rows[1].id), 1);
    // The index ignores accents, so "resume" finds "résumé". The check after it shows that the
    // encoded form of the name was not indexed.
    EXPECT_EQ(search("resume"), Ids{id});
    EXPECT_TRUE(search("utf").empty());

    // A later save without bytes keeps the stored blob and the user's release from quarantine.
    write([&](Connection& db) { db.execute("UPDATE attachment SET quarantined = 0 WHERE part_id = '1.2'"); });
    GmailMapping::AttachmentInfo again = logo;
    // The part is matched by its part id, so the new file name updates the same row, and missing
    // bytes mean "unchanged" rather than "remove".
    again.data.reset();
    again.filename = "logo-2.png";
    Ingestion(store).saveBody(id, "see attached", std::nullopt, {again});
    const auto logoRow = write(
        [&](Connection& db) { return *fetchOne<Attachment>(db, "SELECT * FROM attachment WHERE part_id = '1.2'"); });
    EXPECT_EQ(logoRow.filename, "logo-2.png");
    EXPECT_EQ(logoRow.blob, rows[0].blob);
    EXPECT_TRUE(logoRow.blob);
    EXPECT_FALSE(logoRow.quarantined);
}

TEST_F(RemoteMessagesTest, InlinePartsCountAsFilesUnlessNamedByAContentIdWhichIsStoredBare)
{
    const std::int64_t id = apply(remote(header("m")));
    // Spaces and angle brackets are stripped on saving, leaving "logo@x". The lookup strips them
    // too, so both spellings below find the part.
    const GmailMapping::AttachmentInfo bracketed{
        .partId = "1", .filename = "logo.png", .mimeType = "image/png", .contentId = " <logo@x> ", .isInline = true};
    Ingestion(store).saveBody(id, "text", std::nullopt, {bracketed});
    EXPECT_FALSE(stored(id).hasAttachments);
    EXPECT_EQ(ReaderStore(store).attachment(id, "<logo@x>")->partId, "1");
    EXPECT_EQ(ReaderStore(store).attachment(id, "logo@x")->contentId, "logo@x");

    // Inline but named by nothing: no "cid:" reference can show it, so it is a file.
    const GmailMapping::AttachmentInfo unnamed{
        .partId = "2", .filename = "chart.png", .mimeType = "image/png", .isInline = true};
    Ingestion(store).saveBody(id, "text", std::nullopt, {bracketed, unnamed});
    EXPECT_TRUE(stored(id).hasAttachments);
}

TEST_F(RemoteMessagesTest, AStoredBodyKeepsItsEntryThroughAResyncWhileASnippetOnlyEntryIsRebuilt)
{
    const auto ids = Ingestion(store).applyRemoteMessages(account, {remote(header("with")), remote(header("without"))});
    Ingestion(store).saveBody(ids[0], "quokka", std::nullopt, {});
    // Both messages come again with new snippets, but only the one without a body may have its
    // entry rebuilt from them.
    Message with = header("with");
    with.snippet = "wombat";
    Message without = header("without");
    without.snippet = "platypus";
    Ingestion(store).applyRemoteMessages(account, {remote(with), remote(without)});
    EXPECT_EQ(search("quokka"), Ids{ids[0]});
    EXPECT_TRUE(search("wombat").empty());
    EXPECT_EQ(search("platypus"), Ids{ids[1]});
    // Neither entry holds the original snippet "first lines" any more: one was replaced when the
    // body was saved, the other by the re-sync.
    EXPECT_TRUE(search("first").empty());
}

// Addresses

TEST_F(RemoteMessagesTest, HeadersFetchedAfterTheRowRecordItsAddressesOnce)
{
    // A row with no sender or recipients. It is reported as missing its headers and has no address
    // rows until a full copy arrives.
    Message bare{.remoteId = "1:3:INBOX", .date = march1};
    const std::int64_t id = apply(remote(bare));
    EXPECT_EQ(Ingestion(store).remoteIdsMissingHeaders(account, inbox), std::vector<std::string>{"1:3:INBOX"});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM message_address WHERE message_id = ?", id), 0);

    Message full = header("1:3:INBOX");
    // Addresses are trimmed and lower-cased before they are recorded, and the blank Cc entry is
    // dropped.
    full.fromAddr = "  Ann@Example.COM ";
    full.cc = {EmailAddress{.name = std::nullopt, .address = "Cc@Example.com"}, EmailAddress{.address = "   "}};
    // The first round fills in the headers and records the addresses; the second must add no row
    // and count the sender no further.
    for (int round = 0; round < 2; ++round) {
        apply(remote(full));
    }
    EXPECT_TRUE(Ingestion(store).remoteIdsMissingHeaders(account, inbox).empty());

    const auto addresses = [&](std::int64_t messageId) {
        return write([&](Connection& db) {
            std::vector<std::string> found;
            // In SQL, || gives NULL if one side is NULL. The Cc row, whose expected text ends in a
            // space, shows that a missing name is recorded as an empty string.
            Statement statement = db.prepare("SELECT role || ' ' || email || ' ' || name FROM message_address "
                                             "WHERE message_id = ? ORDER BY role, email");
            statement.bind(1, messageId);
            while (statement.step()) {
                found.push_back(statement.columnText(0));
            }
            return found;
        });
    };
    EXPECT_EQ(addresses(id),
        (std::vector<std::string>{"cc cc@example.com ", "from ann@example.com Ann", "to me@example.com Me"}));
    // The account's own address is no correspondent; the sender is counted once, not per re-sync.
    EXPECT_EQ(scalar("SELECT received_count FROM address_usage WHERE email = 'ann@example.com'"), 1);
    // The Cc address has no usage row either: for this received message only the sender is
    // counted.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM address_usage"), 1);

    // The same rows as a message inserted with its headers in the first place.
    Message copy = full;
    copy.remoteId = "1:4:INBOX";
    const std::int64_t fresh = apply(remote(copy));
    EXPECT_EQ(addresses(fresh), addresses(id));
    // A second message from the same sender is a new row, so it does raise the count.
    EXPECT_EQ(scalar("SELECT received_count FROM address_usage WHERE email = 'ann@example.com'"), 2);
}

}  // namespace
}  // namespace corvane
