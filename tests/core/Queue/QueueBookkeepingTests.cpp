/*
 * Drives queue rows through the changes made by id (claim, retry, fail, restart, discard, complete
 * and recovery after an interruption) and checks that a refused placement can be undone. Tests put
 * rows straight into the fixture's database, as typed actions or as raw payload text, run one
 * operation through a short-lived QueueStore over the shared store, then read the row back decoded
 * with entry or column by column with row. All state sits in that database and in the fixture's
 * clock, so a test may build a new QueueStore for each call. Where an operation should do nothing,
 * a rows() snapshot taken before it is compared with one taken after.
 */
#include "Queue/QueueStore.h"
#include "QueueStoreTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>

namespace corvane {
namespace {

using namespace std::chrono;
using testing::QueueStoreTest;

// Everything but draftId is fixed, so two calls with the same argument compare equal. Tests rely
// on this to check a stored send against a fresh sendFrom(3).
MailAction sendFrom(std::optional<std::int64_t> draftId)
{
    return MailAction::send(MIME::OutgoingMessage{.from = {.address = "me@example.com"},
                                .subject = "Hej",
                                .messageId = "<m1@example.com>",
                                .draftId = draftId},
        std::nullopt);
}

// Well-formed JSON with a good action, but "done" is not a known state, so decoding the row yields
// nothing. It stands for a row that is in the table yet cannot be interpreted.
constexpr const char* undecodable = R"({"action":{"trash":{}},"state":"done"})";

class QueueBookkeepingTest : public QueueStoreTest {
protected:
    void SetUp() override { account = addAccount(AccountKind::imap); }

    // Writes the draft with plain SQL, so a test chooses the state text directly. Both dates come
    // from the test clock in the stored text form.
    std::int64_t addDraft(const std::string& state)
    {
        return write([&](Connection& db) {
            const std::string now = StoredForms::formatDate(clock->now());
            db.execute(
                "INSERT INTO draft (account_id, from_email, state, created_at, updated_at) VALUES (?, ?, ?, ?, ?)",
                account, "me@example.com", state, now, now);
            // The id belongs to the latest insert on this connection, so it has to be read inside
            // the same write.
            return db.lastInsertRowId();
        });
    }

    // The draft must exist: column 0 is read from the row that step lands on, and no other outcome
    // is handled.
    std::string draftState(std::int64_t draftId)
    {
        return read([&](Connection& db) {
            Statement statement = db.prepare("SELECT state FROM draft WHERE id = ?");
            statement.bind(1, draftId);
            statement.step();
            return statement.columnText(0);
        });
    }

    std::int64_t account = 0;
};

// A claim turns pending into running, adds one to attempts and clears the start time; its return
// value tells the caller whether it got the row. Here attempts goes from 2 to 3, and the second
// call returns false and leaves it at 3, so one run is counted once.
TEST_F(QueueBookkeepingTest, MarkRunningClaimsAPendingRowOnlyOnce)
{
    const auto future = clock->now() + 1h;
    const auto id = addRawRow(account,
        QueueStore::encode(QueuePayload{.messageId = 7, .action = MailAction::trash(3), .notBefore = future}), 2,
        "network.-1009");

    // The start time is the caller's business: a row not yet due is claimed all the same.
    EXPECT_TRUE(QueueStore(store).markRunning(id));
    auto claimed = entry(id);
    ASSERT_TRUE(claimed);
    EXPECT_EQ(claimed->state, State::running);
    EXPECT_EQ(claimed->attempts, 3);
    EXPECT_EQ(claimed->notBefore, std::nullopt);
    EXPECT_EQ(claimed->messageId, 7);
    EXPECT_EQ(claimed->action, MailAction::trash(3));
    EXPECT_EQ(claimed->lastError, "network.-1009");
    // The raw row was stored with op "seen" over a trash payload. It still says so after the
    // claim, which shows that the state change does not rewrite the op column from the action.
    EXPECT_EQ(row(id)->op, "seen");

    EXPECT_FALSE(QueueStore(store).markRunning(id));
    EXPECT_EQ(entry(id)->attempts, 3);

    const auto failed = addRow(account, std::nullopt, sendFrom(std::nullopt), State::failed);
    const auto broken = addRawRow(account, undecodable);
    // A failed send, an undecodable row and an id without a row are each refused, and the equal
    // snapshots show that a refusal writes nothing at all.
    const auto before = rows();
    EXPECT_FALSE(QueueStore(store).markRunning(failed));
    EXPECT_FALSE(QueueStore(store).markRunning(broken));
    EXPECT_FALSE(QueueStore(store).markRunning(4242));
    EXPECT_EQ(rows(), before);
}

// The attempt count cannot tell whether a send was ever started, because it drops back to 0 twice
// in this test. The sendAttempted flag can: it is set by the claim and then has to survive a
// retry, a failure, a restart by the user and a recovery.
TEST_F(QueueBookkeepingTest, AClaimedSendStaysMarkedAsTriedThroughEveryLaterChange)
{
    const auto send = addRow(account, std::nullopt, sendFrom(std::nullopt));
    const auto seen = addRow(account, 1, MailAction::setSeen(true));
    EXPECT_FALSE(entry(send)->sendAttempted);
    ASSERT_TRUE(QueueStore(store).markRunning(send));
    ASSERT_TRUE(QueueStore(store).markRunning(seen));
    EXPECT_TRUE(entry(send)->sendAttempted);
    // The flag lives in the payload JSON and not in a column, so each operation that rewrites the
    // payload has to carry it along.
    EXPECT_EQ(nlohmann::json::parse(row(send)->payload).at("sendAttempted"), true);
    // Other kinds keep their payload as it was.
    EXPECT_FALSE(entry(seen)->sendAttempted);
    // The key is absent here, not stored as false.
    EXPECT_FALSE(nlohmann::json::parse(row(seen)->payload).contains("sendAttempted"));

    // The claim raised attempts from 0 to 1; passing false takes that one back, giving 0 while the
    // flag stays.
    QueueStore(store).retryAction(send, 60, "imap.wrongPassword", false);
    EXPECT_EQ(entry(send)->attempts, 0);
    EXPECT_TRUE(entry(send)->sendAttempted);
    // The row is pending again after the retry, so it can be claimed once more. The failure and
    // the restart that follow cover the second way of getting attempts back to 0.
    ASSERT_TRUE(QueueStore(store).markRunning(send));
    QueueStore(store).failAction(send, "imap.rejected");
    QueueStore(store).retryFailed(send);
    EXPECT_EQ(entry(send)->attempts, 0);
    EXPECT_TRUE(entry(send)->sendAttempted);
    ASSERT_TRUE(QueueStore(store).markRunning(send));
    QueueStore(store).recoverInterruptedActions();
    EXPECT_EQ(entry(send)->state, State::pending);
    EXPECT_TRUE(entry(send)->sendAttempted);
}

// The claim has already added the attempt, so a retry that counts leaves the number alone and one
// that does not count subtracts one, with zero as the floor.
TEST_F(QueueBookkeepingTest, RetryActionReschedulesAndTakesBackAnAttemptThatDoesNotCount)
{
    struct Case {
        const char* name;
        State state;
        std::int64_t attempts;
        // When set, markRunning raises attempts by one before the retry. The other cases write
        // state and count directly into the row.
        bool claimFirst;
        bool countsAsAttempt;
        std::int64_t expectedAttempts;
    };
    // Starting at 2, the claim makes 3; not counted gives 2 again, counted stays at 3. A count of
    // 0 stays 0. The smallest 64-bit value must also end at 0, so the floor has to be applied
    // without first computing min - 1, which would overflow.
    const std::vector<Case> cases{
        {"claimed, not counted", State::pending, 2, true, false, 2},
        {"claimed, counted", State::pending, 2, true, true, 3},
        {"never below zero", State::running, 0, false, false, 0},
        {"a damaged count at the bottom of the range", State::running, std::numeric_limits<std::int64_t>::min(), false,
            false, 0},
        {"failed rows too", State::failed, 5, false, true, 5},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto id = addRow(account, 9, MailAction::setFlagged(true), test.state, test.attempts);
        if (test.claimFirst) {
            ASSERT_TRUE(QueueStore(store).markRunning(id));
        }
        // Time moves on after the row was created and claimed, so the check on notBefore below can
        // only pass if the delay is measured from the moment of the retry.
        clock->advance(10s);

        QueueStore(store).retryAction(id, 2.5, "imap.unreachable", test.countsAsAttempt);
        const auto retried = entry(id);
        ASSERT_TRUE(retried);
        EXPECT_EQ(retried->state, State::pending);
        EXPECT_EQ(retried->attempts, test.expectedAttempts);
        EXPECT_EQ(retried->lastError, "imap.unreachable");
        // The delay is given in seconds and keeps its fraction: 2.5 becomes 2500 ms after now.
        EXPECT_EQ(retried->notBefore, clock->now() + 2500ms);
        EXPECT_EQ(retried->messageId, 9);
        EXPECT_EQ(retried->action, MailAction::setFlagged(true));
    }

    const auto broken = addRawRow(account, undecodable, 1);
    const auto before = rows();
    // Neither an undecodable row nor a missing one is rescheduled, and neither call throws.
    QueueStore(store).retryAction(broken, 5, "x", false);
    QueueStore(store).retryAction(4242, 5, "x", false);
    EXPECT_EQ(rows(), before);
}

// A failed send keeps its row, marked failed with the error, while a failed action of the other
// kind tried here loses its row. The kind comes from the payload, so a row that cannot be decoded
// is left as it is.
TEST_F(QueueBookkeepingTest, FailActionKeepsOnlySendsForTheUser)
{
    const auto inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
    const auto message = addMessage(account, false, {inbox});
    // The message starts unread and enqueue marks it read locally as well as storing the row. That
    // is why it is still read after the row is gone.
    const auto seen = QueueStore(store).enqueue(MailAction::setSeen(true), account, message);
    ASSERT_TRUE(seen && QueueStore(store).markRunning(*seen));
    // A claim would have cleared the start time. This row is written as running with one still
    // set, to show that failAction clears it too, while attempts stays at 4.
    const auto send = addRawRow(account,
        QueueStore::encode(QueuePayload{.action = sendFrom(3), .state = State::running, .notBefore = clock->now()}), 4);

    QueueStore(store).failAction(*seen, "imap.rejected");
    QueueStore(store).failAction(send, "sender.notAnIdentityOfAccount");

    // The read state stays local until a sync brings the server's.
    EXPECT_FALSE(row(*seen));
    EXPECT_TRUE(isSeen(message));
    const auto failed = entry(send);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->state, State::failed);
    EXPECT_EQ(failed->lastError, "sender.notAnIdentityOfAccount");
    EXPECT_EQ(failed->attempts, 4);
    EXPECT_EQ(failed->notBefore, std::nullopt);
    EXPECT_EQ(failed->action, sendFrom(3));
    // The failed send is no longer waiting and the other row is deleted, which leaves nothing to
    // wait for.
    EXPECT_EQ(read([](Connection& db) { return QueueStore::queueSummary(db); }),
        (QueueSummary{.waiting = 0, .failedSends = 1}));

    const auto broken = addRawRow(account, undecodable);
    QueueStore(store).failAction(broken, "x");
    QueueStore(store).failAction(4242, "x");
    EXPECT_TRUE(row(broken));
}

// Only a row in the failed state is restarted. It goes back to pending with attempts reset from 30
// to 0 and without error or start time, while its action stays the same.
TEST_F(QueueBookkeepingTest, RetryFailedStartsAFailedSendAfreshAndNothingElse)
{
    const auto failed = addRow(account, std::nullopt, sendFrom(1), State::failed, 30, "outgoing.attachmentMissing");
    const auto pending = addRow(account, 1, MailAction::setSeen(true), State::pending, 2, "imap.other");
    const auto running = addRow(account, std::nullopt, sendFrom(2), State::running, 1);
    const auto broken = addRawRow(account, undecodable, 3, "x");
    const auto before = rows();

    // A pending row keeps its count of 2 and its error, and a running one keeps its claim;
    // resetting either would lose track of work under way.
    QueueStore(store).retryFailed(pending);
    QueueStore(store).retryFailed(running);
    QueueStore(store).retryFailed(broken);
    QueueStore(store).retryFailed(4242);
    EXPECT_EQ(rows(), before);

    QueueStore(store).retryFailed(failed);
    const auto retried = entry(failed);
    ASSERT_TRUE(retried);
    EXPECT_EQ(retried->state, State::pending);
    EXPECT_EQ(retried->attempts, 0);
    EXPECT_EQ(retried->lastError, std::nullopt);
    EXPECT_EQ(retried->notBefore, std::nullopt);
    EXPECT_EQ(retried->action, sendFrom(1));
}

// Discarding needs no readable payload to delete a row, but it has to read the action to find the
// draft that a send came from.
TEST_F(QueueBookkeepingTest, DiscardActionDeletesTheRowAndReturnsASendsDraftToEditing)
{
    const auto sentDraft = addDraft("sending");
    // This draft is also put in "sending", although only an upload refers to it. If discarding an
    // upload touched its draft, the state would change and the check below would notice.
    const auto uploadedDraft = addDraft("sending");
    const auto send = addRow(account, std::nullopt, sendFrom(sentDraft), State::failed, 30);
    const auto sendWithoutDraft = addRow(account, std::nullopt, sendFrom(std::nullopt), State::failed);
    // No draft has id 999; the row must be deleted even though there is nothing to return to
    // editing.
    const auto sendOfGoneDraft = addRow(account, std::nullopt, sendFrom(999), State::failed);
    // Only a send returns its draft; an upload of the same draft does not.
    const auto upload = addRow(account, std::nullopt, MailAction::saveDraft(uploadedDraft));
    const auto broken = addRawRow(account, undecodable);
    const auto kept = addRow(account, 1, MailAction::setSeen(true));

    // The literal is spelled as std::int64_t because a braced list in a range-for must deduce one
    // element type from all its members.
    for (const std::int64_t id : {send, sendWithoutDraft, sendOfGoneDraft, upload, broken, std::int64_t{4242}}) {
        QueueStore(store).discardAction(id);
    }

    EXPECT_EQ(draftState(sentDraft), "editing");
    EXPECT_EQ(draftState(uploadedDraft), "sending");
    const auto left = rows();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, kept);
}

// Completion goes by id alone: "{}" has neither action nor state and is deleted just like a
// running row, and an id without a row is ignored.
TEST_F(QueueBookkeepingTest, CompleteActionDeletesWhateverTheRowHolds)
{
    const auto broken = addRawRow(account, "{}");
    const auto seen = addRow(account, 1, MailAction::setSeen(true), State::running, 1);
    QueueStore(store).completeAction(broken);
    QueueStore(store).completeAction(seen);
    QueueStore(store).completeAction(4242);
    EXPECT_TRUE(rows().empty());
}

// Recovery puts running rows back to pending and returns the ids of the sends among them. Unlike a
// retry that does not count, it leaves attempts as it finds it (2 and 1 here), and it keeps the
// last error.
TEST_F(QueueBookkeepingTest, RecoverInterruptedActionsReturnsRunningRowsAndReportsOnlySends)
{
    const auto pending = addRow(account, 1, MailAction::setSeen(true));
    const auto failed = addRow(account, std::nullopt, sendFrom(1), State::failed, 30, "x");
    const auto before = rows();
    EXPECT_TRUE(QueueStore(store).recoverInterruptedActions().empty());
    EXPECT_EQ(rows(), before);

    const auto seen = addRow(account, 1, MailAction::setSeen(true), State::running, 2, "imap.other");
    // The send belongs to a second account, which shows that one call recovers the rows of all
    // accounts.
    const auto other = addAccount(AccountKind::gmail, "other@example.com");
    const auto send = addRawRow(other,
        QueueStore::encode(
            QueuePayload{.action = sendFrom(std::nullopt), .state = State::running, .notBefore = clock->now()}),
        1);
    EXPECT_EQ(QueueStore(store).recoverInterruptedActions(), std::vector<std::int64_t>{send});

    for (const std::int64_t id : {seen, send}) {
        const auto recovered = entry(id);
        ASSERT_TRUE(recovered);
        EXPECT_EQ(recovered->state, State::pending);
        EXPECT_EQ(recovered->notBefore, std::nullopt);
    }
    EXPECT_EQ(entry(seen)->attempts, 2);
    EXPECT_EQ(entry(seen)->lastError, "imap.other");
    EXPECT_EQ(entry(send)->attempts, 1);
    // The snapshot lists rows in the order they were inserted, so index 0 is the pending row and
    // index 1 the failed one.
    EXPECT_EQ(row(pending), before[0]);
    EXPECT_EQ(row(failed), before[1]);
}

// Of the six rows three decode: a pending change, a running trash and a failed send. The first two
// make waiting 2 across both accounts, and the send makes failedSends 1.
TEST_F(QueueBookkeepingTest, UndecodableRowsAreInvisibleToListingsAndCounts)
{
    const auto other = addAccount(AccountKind::gmail, "other@example.com");
    const auto pending = addRow(account, 1, MailAction::setSeen(true));
    addRawRow(account, undecodable);
    // Two known actions in one payload leave it open which is meant, so the row is refused.
    addRawRow(account, R"({"action":{"move":{"to":2},"trash":{}},"state":"running"})");
    addRow(other, 2, MailAction::trash(), State::running);
    addRow(other, std::nullopt, sendFrom(1), State::failed);
    addRawRow(other, R"({"action":{"send":{"_0":{}}},"state":"failed"})");

    EXPECT_EQ(read([](Connection& db) { return QueueStore::queueSummary(db); }),
        (QueueSummary{.waiting = 2, .failedSends = 1}));
    const auto listed = QueueStore(store).queuedActions(account);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, pending);
    EXPECT_EQ(QueueStore(store).queuedActions(std::nullopt).size(), 3u);
}

// Each round damages one column in one of four rows. Listings, counts, recovery and replay must
// then behave as if the queue held the other three, since one failing row would otherwise block a
// whole account.
TEST_F(QueueBookkeepingTest, ARowWithAColumnOfTheWrongTypeHidesOnlyItself)
{
    // What a foreign writer or a damaged file may leave in one row; column affinity keeps each as it is.
    const std::vector<std::pair<const char*, const char*>> damages{
        {"payload stored as a blob", "UPDATE pending_op SET payload = CAST(payload AS BLOB) WHERE id = ?"},
        {"created_at that is no date", "UPDATE pending_op SET created_at = 'last tuesday' WHERE id = ?"},
        {"attempts that are text", "UPDATE pending_op SET attempts = 'many' WHERE id = ?"},
        {"last_error that is not UTF-8", "UPDATE pending_op SET last_error = x'c3ff' WHERE id = ?"},
    };
    const auto inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
    for (const auto& [name, damage] : damages) {
        SCOPED_TRACE(name);
        // The queue starts empty in each round, so the expected counts of 4 and 3 rows hold.
        // Mailbox and messages are kept, and each round adds a message of its own.
        write([](Connection& db) { db.execute("DELETE FROM pending_op"); });
        const auto message = addMessage(account, false, {inbox});
        const auto seen = addRow(account, message, MailAction::setSeen(true));
        // The row to be damaged names the same message as the readable one before it, so the
        // message must still be reported, on the strength of that other row alone.
        const auto damaged = addRow(account, message, MailAction::setFlagged(true));
        const auto running = addRow(account, std::nullopt, sendFrom(std::nullopt), State::running, 1);
        const auto failed = addRow(account, std::nullopt, sendFrom(std::nullopt), State::failed, 30);
        write([&](Connection& db) { db.execute(damage, damaged); });

        std::vector<std::int64_t> listed;
        for (const QueuedAction& action : QueueStore(store).queuedActions(account)) {
            listed.push_back(action.id);
        }
        EXPECT_EQ(listed, (std::vector<std::int64_t>{seen, running, failed}));
        EXPECT_EQ(QueueStore(store).queuedActions(std::nullopt).size(), 3u);
        EXPECT_EQ(read([](Connection& db) { return QueueStore::queueSummary(db); }),
            (QueueSummary{.waiting = 2, .failedSends = 1}));
        EXPECT_EQ(
            read([&](Connection& db) { return QueueStore::messagesWithQueuedActions(db, account); }), Ids{message});
        EXPECT_EQ(QueueStore(store).recoverInterruptedActions(), std::vector<std::int64_t>{running});
        EXPECT_EQ(entry(running)->state, State::pending);
        // Replay after a sync still puts the message where the readable rows left it.
        write([&](Connection& db) { db.execute("UPDATE message SET is_seen = 0 WHERE id = ?", message); });
        // The statement above plays the sync that marks the message unread again. Replaying the
        // readable row makes it read, which changes the unread counter of the inbox and so reports
        // that mailbox.
        EXPECT_EQ(store.database()->countedWrite([&](Connection& db, MailboxCounters::Changes& counters) {
            QueueStore::reapplyQueuedActions(db, account, {message}, counters);
            return counters.mailboxes();
        }),
            Ids{inbox});
        EXPECT_TRUE(isSeen(message));

        // The operations by id treat it as undecodable; discarding it still removes it.
        const auto untouched = row(seen);
        EXPECT_FALSE(QueueStore(store).markRunning(damaged));
        QueueStore(store).retryAction(damaged, 5, "x", true);
        QueueStore(store).failAction(damaged, "x");
        QueueStore(store).retryFailed(damaged);
        // Counting in SQL includes the damaged row without having to decode it.
        EXPECT_EQ(integer("SELECT COUNT(*) FROM pending_op"), 4);
        EXPECT_EQ(row(seen), untouched);
        QueueStore(store).discardAction(damaged);
        EXPECT_EQ(integer("SELECT COUNT(*) FROM pending_op"), 3);
    }
}

// A mail world for putting a refused placement back.
class RestorePlacementTest : public QueueStoreTest {
protected:
    // Without a mailbox id the cursor belongs to the account as a whole. The history id, delta
    // link and uidvalidity are fixed, so tests can tell which of them were cleared.
    std::int64_t addSyncState(std::int64_t accountId, std::optional<std::int64_t> mailboxId)
    {
        return write([&](Connection& db) {
            SyncState state{.accountId = accountId,
                .mailboxId = mailboxId,
                .uidvalidity = 7,
                .gmailHistoryId = "4711",
                .graphDeltaLink = "https://graph.example/delta?token=1"};
            // The insert stores the new id in the object, which is why state is not const and is
            // read afterwards.
            insert(db, state);
            return *state.id;
        });
    }

    SyncState syncState(std::int64_t id)
    {
        return *read([&](Connection& db) { return fetchByKey<SyncState>(db, id); });
    }
};

// The folder name is whatever follows the second colon of the remote id: "17:42:Work:2025" names
// "Work:2025", whose own colon must not cut it short. Since the server's folder is known, the link
// can be restored locally at once.
TEST_F(RestorePlacementTest, PutsAnIMAPMessageBackInTheFolderItsRemoteIdNames)
{
    const auto account = addAccount(AccountKind::imap);
    const auto inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
    const auto work = addMailbox(account, "Work:2025", MailboxRole::custom);
    const auto archive = addMailbox(account, "Archive", MailboxRole::archive);
    const auto tag = addMailbox(account, "Tag", MailboxRole::custom, true);
    const auto message = addMessage(account, false, {work, tag}, "17:42:Work:2025");
    const auto cursor = addSyncState(account, std::nullopt);
    // This is the placement to be undone: archiving replaces the link to work with one to archive
    // and leaves the label alone.
    ASSERT_TRUE(QueueStore(store).enqueue(MailAction::archive(work), account, message));
    ASSERT_EQ(links(message), (Ids{archive, tag}));

    QueueStore(store).restoreServerPlacement(message);

    EXPECT_EQ(links(message), (Ids{work, tag}));
    // The stored counters must agree with a fresh count of the links in every mailbox, including
    // those the message never touched.
    for (const std::int64_t mailbox : {inbox, work, archive, tag}) {
        EXPECT_EQ(counters(mailbox), countedFromLinks(mailbox));
    }
    EXPECT_EQ(counters(work), Counters(1, 1));
    // The cursor is kept, since no sync is needed to learn where the message belongs.
    EXPECT_EQ(syncState(cursor).gmailHistoryId, "4711");
}

// Here the remote id gives no usable folder: the Gmail and Graph ids name none, and the IMAP one
// names a folder without a mailbox row. Clearing the cursors leaves it to a later sync to find the
// placement.
TEST_F(RestorePlacementTest, ClearsTheProviderCursorsWhenTheFolderCannotBeKnown)
{
    struct Case {
        const char* name;
        AccountKind kind;
        std::string remoteId;
    };
    const std::vector<Case> cases{
        {"Gmail message id", AccountKind::gmail, "18c2f0a1b2c3d4e5"},
        {"Graph message id", AccountKind::graph, "AAMkAGI2TG93AAA="},
        {"IMAP folder that is gone", AccountKind::imap, "17:42:Gone"},
    };
    // All rounds share one database, so the number keeps the addresses apart: a1 and b1, then a2
    // and b2.
    int accounts = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto account = addAccount(test.kind, "a" + std::to_string(++accounts) + "@example.com");
        // This account is of the same kind, so its untouched cursor shows that clearing is limited
        // to the account of the message.
        const auto bystander = addAccount(test.kind, "b" + std::to_string(accounts) + "@example.com");
        const auto inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
        const auto trash = addMailbox(account, "TRASH", MailboxRole::trash);
        const auto message = addMessage(account, true, {inbox}, test.remoteId);
        const auto accountCursor = addSyncState(account, std::nullopt);
        const auto folderCursor = addSyncState(account, inbox);
        const auto otherCursor = addSyncState(bystander, std::nullopt);
        ASSERT_TRUE(QueueStore(store).enqueue(MailAction::trash(inbox), account, message));

        QueueStore(store).restoreServerPlacement(message);

        // Both the cursor of the account and that of a single folder lose their history id and
        // delta link. Their uidvalidity stays at 7.
        for (const std::int64_t id : {accountCursor, folderCursor}) {
            EXPECT_EQ(syncState(id).gmailHistoryId, std::nullopt);
            EXPECT_EQ(syncState(id).graphDeltaLink, std::nullopt);
            EXPECT_EQ(syncState(id).uidvalidity, 7);
        }
        EXPECT_EQ(syncState(otherCursor).gmailHistoryId, "4711");
        // The local copy waits for that sync.
        EXPECT_EQ(links(message), Ids{trash});
    }
}

// The account is found through the message, so an unknown id leaves no account whose cursors could
// be cleared.
TEST_F(RestorePlacementTest, AMessageThatIsGoneChangesNothing)
{
    const auto account = addAccount(AccountKind::gmail);
    const auto cursor = addSyncState(account, std::nullopt);
    QueueStore(store).restoreServerPlacement(4242);
    EXPECT_EQ(syncState(cursor).gmailHistoryId, "4711");
}

}  // namespace
}  // namespace corvane
