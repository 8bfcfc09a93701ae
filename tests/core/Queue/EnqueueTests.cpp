/*
 * Checks what enqueueing a mail action does to the stored queue and to the local state of the
 * message. A typical test builds an account with mailboxes through world(), adds messages, calls
 * QueueStore and reads back rows, links, seen state and counters. The central rule is folding: a
 * new action can replace a pending one for the same message, keeping its origin or cancelling it
 * out, while the mailbox counters must stay equal to a recount. Other tests cover rollback,
 * senders, missing messages or folders, and actions on a list of messages. world() has to run
 * before the fixture's account and mailbox set are used.
 */
#include "Queue/QueueStore.h"
#include "QueueStoreTest.h"
#include "Storage/MailboxCounters.h"

#include "Database/DatabaseError.h"
#include "Senders/SenderPolicy.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>

namespace corvane {
namespace {

using namespace std::chrono;
using testing::QueueStoreTest;
using Ids = std::set<std::int64_t>;
using Actions = std::vector<MailAction>;

// Calls merged() directly, without a store, and so fixes the rule that the coalescing cases
// further down see through stored rows.
TEST(MergedTest, APlacementChainKeepsTheFirstOriginAndTheLastDestination)
{
    struct Case {
        const char* name;
        MailAction earlier;
        MailAction later;
        MailAction expected;
    };
    // The origin comes from the earlier action, the kind and destination from the later: move(1,
    // 2) then move(2, 3) gives move(1, 3), and trash(1) then archive(4) gives archive(1), the 4
    // being dropped. An origin that the earlier action lacks stays absent, so archive() then
    // move(5, 3) gets none instead of 5. A later action that is no placement is returned as it is.
    const std::vector<Case> cases{
        {"move then move", MailAction::move(1, 2), MailAction::move(2, 3), MailAction::move(1, 3)},
        {"move then trash", MailAction::move(1, 2), MailAction::trash(2), MailAction::trash(1)},
        {"trash then archive", MailAction::trash(1), MailAction::archive(4), MailAction::archive(1)},
        {"archive then move", MailAction::archive(1), MailAction::move(5, 3), MailAction::move(1, 3)},
        {"origin absent at first", MailAction::archive(), MailAction::move(5, 3), MailAction::move(std::nullopt, 3)},
        {"no placement before", MailAction::setSeen(true), MailAction::move(2, 3), MailAction::move(std::nullopt, 3)},
        {"later is no placement", MailAction::move(1, 2), MailAction::setFlagged(true), MailAction::setFlagged(true)},
        {"later is a label", MailAction::trash(1), MailAction::label(9), MailAction::label(9)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(QueueStore::merged(test.earlier, test.later), test.expected);
    }
}

// The mailboxes of one account: A is the inbox, B and C are folders (labels on Gmail).
struct Boxes {
    // Zero means not created; archive keeps it when world() is told to leave the archive folder
    // out.
    std::int64_t a = 0, b = 0, c = 0, archive = 0, trash = 0, label = 0;
};

class EnqueueTest : public QueueStoreTest {
protected:
    // The order of creation fixes the ids: in an empty database the six mailboxes become 1 to 6,
    // which the constants below rely on. Adding a mailbox in between, or leaving the archive out,
    // shifts the ids that follow.
    Boxes world(AccountKind kind, bool withArchive = true)
    {
        // Makes B and C labels on Gmail and folders elsewhere. Tag is a label for either kind.
        const bool labels = kind == AccountKind::gmail;
        Boxes boxes;
        account = addAccount(kind);
        boxes.a = addMailbox(account, "INBOX", MailboxRole::inbox);
        boxes.b = addMailbox(account, "B", MailboxRole::custom, labels);
        boxes.c = addMailbox(account, "C", MailboxRole::custom, labels);
        if (withArchive) {
            boxes.archive = addMailbox(account, "Archive", MailboxRole::archive);
        }
        boxes.trash = addMailbox(account, "Trash", MailboxRole::trash);
        boxes.label = addMailbox(account, "Tag", MailboxRole::custom, true);
        // The archive joins the set only if it exists, since its id would otherwise be 0 and name
        // no mailbox.
        all = {boxes.a, boxes.b, boxes.c, boxes.trash, boxes.label};
        if (withArchive) {
            all.insert(boxes.archive);
        }
        return boxes;
    }

    // The relative counter changes must leave every mailbox as a recount would.
    void expectCountersMatchLinks()
    {
        // Goes over the whole set and not just the mailboxes an action names, so an adjustment
        // made to the wrong mailbox shows up too.
        for (const std::int64_t mailbox : all) {
            SCOPED_TRACE(mailbox);
            EXPECT_EQ(counters(mailbox), countedFromLinks(mailbox));
        }
    }

    // Both are filled by world(). With the set still empty, expectCountersMatchLinks() would pass
    // without comparing anything.
    std::int64_t account = 0;
    Ids all;
};

// In a fresh world the mailboxes get these ids, so the cases below are plain data.
constexpr std::int64_t A = 1, B = 2, C = 3, R = 4, T = 5, L = 6;

// One message starts unseen in linksBefore and gets the steps in order. What must be left is given
// as queued, in queue order, together with the links and the seen flag.
struct CoalescingCase {
    const char* name;
    AccountKind kind;
    Ids linksBefore;
    Actions steps;
    Actions queued;
    Ids linksAfter;
    bool seenAfter;
};

// A folded action takes a place at the end: move(A, B), setSeen(true), move(B, C) leaves
// setSeen(true) before move(A, C). A chain that returns to its origin leaves no row, as trash(A)
// then move(T, A) does. Seen and flagged fold separately, each keeping its last value, and labels
// do not fold. move(A, A) on {A, B, L} queues nothing but still drops folder B, while label L
// stays. On Gmail, move(A, B) then archive(B) leaves the message in B, where IMAP puts it in R.
const std::vector<CoalescingCase> coalescingCases{
    {"seen twice leaves one row", AccountKind::imap, {A}, {MailAction::setSeen(true), MailAction::setSeen(true)},
        {MailAction::setSeen(true)}, {A}, true},
    {"read then unread leaves the last", AccountKind::imap, {A},
        {MailAction::setSeen(true), MailAction::setSeen(false)}, {MailAction::setSeen(false)}, {A}, false},
    {"flag twice leaves the last", AccountKind::imap, {A},
        {MailAction::setFlagged(true), MailAction::setFlagged(false)}, {MailAction::setFlagged(false)}, {A}, false},
    {"seen and flag fold apart", AccountKind::imap, {A},
        {MailAction::setSeen(true), MailAction::setFlagged(true), MailAction::setSeen(false)},
        {MailAction::setFlagged(true), MailAction::setSeen(false)}, {A}, false},
    {"a chain of moves becomes one", AccountKind::imap, {A}, {MailAction::move(A, B), MailAction::move(B, C)},
        {MailAction::move(A, C)}, {C}, false},
    {"moves that cancel out", AccountKind::imap, {A}, {MailAction::move(A, B), MailAction::move(B, A)}, {}, {A}, false},
    {"trash undone by a move back", AccountKind::imap, {A}, {MailAction::trash(A), MailAction::move(T, A)}, {}, {A},
        false},
    {"move then archive keeps the origin", AccountKind::imap, {A}, {MailAction::move(A, B), MailAction::archive(B)},
        {MailAction::archive(A)}, {R}, false},
    {"other kinds in between stay", AccountKind::imap, {A},
        {MailAction::move(A, B), MailAction::setSeen(true), MailAction::move(B, C)},
        {MailAction::setSeen(true), MailAction::move(A, C)}, {C}, true},
    {"a move onto its origin drops the other folders", AccountKind::imap, {A, B, L}, {MailAction::move(A, A)}, {},
        {A, L}, false},
    {"labels are queued every time", AccountKind::gmail, {A}, {MailAction::label(L), MailAction::label(L)},
        {MailAction::label(L), MailAction::label(L)}, {A, L}, false},
    {"a chain of label moves on Gmail", AccountKind::gmail, {A}, {MailAction::move(A, B), MailAction::move(B, C)},
        {MailAction::move(A, C)}, {C}, false},
    {"label moves that cancel out on Gmail", AccountKind::gmail, {A}, {MailAction::move(A, B), MailAction::move(B, A)},
        {}, {A}, false},
    {"Gmail archive after a move keeps the origin", AccountKind::gmail, {A},
        {MailAction::move(A, B), MailAction::archive(B)}, {MailAction::archive(A)}, {B}, false},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CoalescingCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const CoalescingCase& test, std::ostream* out)
{
    *out << test.name;
}

// EnqueueTest already descends from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class CoalescingTest : public EnqueueTest, public ::testing::WithParamInterface<CoalescingCase> { };

TEST_P(CoalescingTest, FoldsTheActionIntoTheMessagesPendingOnes)
{
    const CoalescingCase& test = GetParam();
    const Boxes boxes = world(test.kind);
    // Guards the constants used in the table. If the ids came out differently, the steps would act
    // on the wrong mailboxes, so the test stops here instead of giving misleading failures.
    ASSERT_EQ(std::vector<std::int64_t>({boxes.a, boxes.b, boxes.c, boxes.archive, boxes.trash, boxes.label}),
        std::vector<std::int64_t>({A, B, C, R, T, L}));
    const std::int64_t message = addMessage(account, false, {test.linksBefore.begin(), test.linksBefore.end()});

    // Each step uses a fresh QueueStore, so folding has to work from the stored rows and not from
    // anything kept in the object.
    for (const MailAction& step : test.steps) {
        QueueStore(store).enqueue(step, account, message);
    }
    // Queue and local state are checked apart because an empty queue proves little by itself:
    // after moves that cancel out, the message must also be back in A.
    EXPECT_EQ(queuedActionsOf(account), test.queued);
    EXPECT_EQ(links(message), test.linksAfter);
    EXPECT_EQ(isSeen(message), test.seenAfter);
    expectCountersMatchLinks();
}

// GoogleTest allows only letters, digits and underscores in these names and wants them unique, so
// "seen twice leaves one row" becomes "seentwiceleavesonerow". Two case names that differ only in
// spaces or punctuation would clash.
INSTANTIATE_TEST_SUITE_P(Cases, CoalescingTest, ::testing::ValuesIn(coalescingCases),
    [](const ::testing::TestParamInfo<CoalescingCase>& info) {
        std::string name;
        for (const char* c = info.param.name; *c; ++c) {
            // The cast is needed because std::isalnum has undefined behaviour for negative values,
            // which a plain char can hold.
            if (std::isalnum(static_cast<unsigned char>(*c))) {
                name += *c;
            }
        }
        return name;
    });

TEST_F(EnqueueTest, ReturnsTheNewRowAndWritesTheRowAsStored)
{
    const Boxes boxes = world(AccountKind::imap);
    const std::int64_t message = addMessage(account, false, {boxes.a});
    QueueStore(store).enqueue(MailAction::move(boxes.a, boxes.b), account, message);
    // Puts 90 seconds between the two calls, so the createdAt check below can tell the time of the
    // trash from that of the move it replaces.
    clock->advance(90s);

    const auto id = QueueStore(store).enqueue(MailAction::trash(boxes.b), account, message);
    ASSERT_TRUE(id);
    const auto stored = rows();
    // One row is left: move(a, b) then trash(b) became trash(a), and that origin must appear in
    // the payload.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].id, id);
    // The op names the merged action's kind; created_at is the store clock's now.
    EXPECT_EQ(stored[0].op, "trash");
    EXPECT_EQ(stored[0].attempts, 0);
    EXPECT_EQ(stored[0].lastError, std::nullopt);
    EXPECT_EQ(stored[0].createdAt, clock->now());
    // Parsing both sides makes key order and spacing irrelevant, while an extra or missing key
    // still fails.
    EXPECT_EQ(nlohmann::json::parse(stored[0].payload),
        nlohmann::json::parse(R"({"messageId":)" + std::to_string(message) + R"(,"action":{"trash":{"from":)"
            + std::to_string(boxes.a) + R"(}},"state":"pending"})"));
}

TEST_F(EnqueueTest, TheStaticFormRunsInTheCallersTransactionWithItsStartTime)
{
    const Boxes boxes = world(AccountKind::imap);
    const std::int64_t message = addMessage(account, false, {boxes.a});
    // createdAt must equal this passed time, not the time of the store's clock. The second time,
    // two hours on, is expected back as notBefore.
    const auto now = sys_days{2026y / 4 / 1} + 9h;
    const auto later = now + 2h;

    // A caller that gives up after enqueueing takes the local change and the row back with it.
    EXPECT_THROW(store.database()->countedWrite([&](Connection& db, MailboxCounters::Changes& counters) {
        QueueStore::enqueue(db, counters, MailAction::setSeen(true), account, message, later, now);
        // Thrown after enqueue has returned, so its changes are already made inside the
        // transaction and have to be undone.
        throw std::runtime_error("caller failed");
    }),
        std::runtime_error);
    EXPECT_TRUE(rows().empty());
    EXPECT_FALSE(isSeen(message));
    // One unread of one message, as before the attempt: the changes gathered for the counters must
    // not outlive the failed write.
    EXPECT_EQ(counters(boxes.a), Counters(1, 1));

    const auto id = store.database()->countedWrite([&](Connection& db, MailboxCounters::Changes& counters) {
        return QueueStore::enqueue(db, counters, MailAction::setSeen(true), account, message, later, now);
    });
    ASSERT_TRUE(id);
    const auto queued = entry(*id);
    ASSERT_TRUE(queued);
    EXPECT_EQ(queued->notBefore, later);
    EXPECT_EQ(queued->createdAt, now);
    EXPECT_EQ(queued->state, State::pending);
    EXPECT_TRUE(isSeen(message));
}

// Only pending entries of the same message are open to folding. Replacing a running or failed one
// would lose its attempts and its error.
TEST_F(EnqueueTest, LeavesRunningAndFailedEntriesAndOtherMessagesAlone)
{
    const Boxes boxes = world(AccountKind::imap);
    const std::int64_t message = addMessage(account, false, {boxes.a});
    const std::int64_t other = addMessage(account, false, {boxes.a});
    const auto running = addRow(account, message, MailAction::move(boxes.a, boxes.b), State::running, 1);
    // This row and the other message's row below hold the same setSeen(true) that is enqueued
    // next, so a lookup that ignored state or message would fold into one of them.
    const auto failed = addRow(account, message, MailAction::setSeen(true), State::failed, 3, "imap.rejected");
    const auto otherSeen = addRow(account, other, MailAction::setSeen(true));
    const auto before = rows();

    const auto seen = QueueStore(store).enqueue(MailAction::setSeen(true), account, message);
    // Folding in the running move from A to B would store move(A, C) here; the new entry must keep
    // B as its origin.
    const auto move = QueueStore(store).enqueue(MailAction::move(boxes.b, boxes.c), account, message);

    const auto after = rows();
    ASSERT_EQ(after.size(), 5u);
    // Whole rows are compared, so a changed state, attempt count or error shows up as well as a
    // deleted row.
    EXPECT_EQ(std::vector(after.begin(), after.begin() + 3), before);
    std::vector<std::int64_t> ids;
    for (const PendingOperation& stored : after) {
        ids.push_back(*stored.id);
    }
    EXPECT_EQ(ids, (std::vector<std::int64_t>{running, failed, otherSeen, *seen, *move}));
    EXPECT_EQ(entry(*move)->action, MailAction::move(boxes.b, boxes.c));
}

TEST_F(EnqueueTest, ASendIsQueuedOnlyFromAnAddressOfTheAccount)
{
    const Boxes boxes = world(AccountKind::imap);
    const std::int64_t message = addMessage(account, false, {boxes.a});
    // Gives the account an alias, so the accepted send below is matched against an identity added
    // by hand.
    write([&](Connection& db) {
        Identity alias{.accountId = account, .email = "alias@example.com", .source = IdentitySource::manual};
        insert(db, alias);
    });
    const auto from = [](const std::string& address) {
        return MailAction::send(MIME::OutgoingMessage{.from = {.address = address}, .messageId = "<m@example.com>"});
    };

    // The sender rule must hold whether or not the send is tied to a message, so both forms are
    // tried.
    for (const std::optional<std::int64_t> about : {std::optional<std::int64_t>(), std::optional(message)}) {
        try {
            QueueStore(store).enqueue(from("stranger@example.com"), account, about);
            // Reached only when enqueue did not throw. The catch compares the error itself, which
            // EXPECT_THROW cannot do.
            ADD_FAILURE() << "the sender was accepted";
        } catch (const SenderPolicy::SenderError& error) {
            EXPECT_EQ(error, SenderPolicy::SenderError::notAnIdentityOfAccount("stranger@example.com", account));
        }
    }
    // The alias is a known address, but the account id is not the one it belongs to, so matching
    // the address alone is not enough.
    EXPECT_THROW(
        QueueStore(store).enqueue(from("alias@example.com"), account + 100, std::nullopt), SenderPolicy::SenderError);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(links(message), Ids{boxes.a});

    // Letter case does not matter when the sender is matched, yet the stored action keeps the
    // address as it was written.
    const auto queued = QueueStore(store).enqueue(from("Alias@Example.com"), account, std::nullopt);
    ASSERT_TRUE(queued);
    EXPECT_EQ(entry(*queued)->action, from("Alias@Example.com"));
    EXPECT_EQ(row(*queued)->op, "send");
}

TEST_F(EnqueueTest, AMessageThatIsGoneGetsNoRow)
{
    world(AccountKind::imap);
    // No message has this id. The answer is nullopt and not an exception, so a caller must test
    // the result before using it as a row id.
    EXPECT_EQ(QueueStore(store).enqueue(MailAction::setSeen(true), account, 4242), std::nullopt);
    EXPECT_TRUE(rows().empty());
}

TEST_F(EnqueueTest, AnActionWithoutMessageIsQueuedAsGivenWithoutLocalChange)
{
    const Boxes boxes = world(AccountKind::gmail);
    // Serves as a witness: linked to the inbox only, it must not pick up the label from an action
    // that names no message.
    const std::int64_t message = addMessage(account, false, {boxes.a});

    const auto first = QueueStore(store).enqueue(MailAction::label(boxes.label), account, std::nullopt);
    const auto second = QueueStore(store).enqueue(MailAction::label(boxes.label), account, std::nullopt);
    ASSERT_TRUE(first && second);
    // Two equal actions give two rows.
    EXPECT_NE(first, second);
    // The key is left out rather than stored as null, and reading the entry back gives nullopt.
    EXPECT_FALSE(nlohmann::json::parse(row(*first)->payload).contains("messageId"));
    EXPECT_EQ(entry(*second)->messageId, std::nullopt);
    EXPECT_EQ(links(message), Ids{boxes.a});
    EXPECT_EQ(counters(boxes.label), Counters(0, 0));
}

// With no archive mailbox stored there is no local destination, so dropping the link to the inbox
// would leave the message in no mailbox. The row is queued with its origin all the same.
TEST_F(EnqueueTest, ArchiveWithoutArchiveFolderIsQueuedAndChangesNothingLocally)
{
    const Boxes boxes = world(AccountKind::imap, false);
    const std::int64_t message = addMessage(account, false, {boxes.a});

    EXPECT_TRUE(QueueStore(store).enqueue(MailAction::archive(boxes.a), account, message));
    EXPECT_EQ(queuedActionsOf(account), Actions{MailAction::archive(boxes.a)});
    EXPECT_EQ(links(message), Ids{boxes.a});
    EXPECT_EQ(counters(boxes.a), Counters(1, 1));
}

TEST_F(EnqueueTest, ActionsOnMailInTheScreenerLeaveTheCountersAsARecountDoes)
{
    const Boxes boxes = world(AccountKind::imap);
    const std::int64_t waiting = addMessage(account, false, {boxes.a, boxes.label});
    const std::int64_t blocked = addMessage(account, false, {boxes.a});
    // An ordinary unread message that the steps never touch; it gives the counters of A and B
    // something a wrong adjustment would disturb.
    addMessage(account, false, {boxes.a, boxes.b});
    // Setting the state by SQL goes past the counter upkeep, so the recount is needed to give the
    // steps a consistent start.
    write([&](Connection& db) {
        db.execute("UPDATE message SET screener_state = 'pending' WHERE id = ?", waiting);
        db.execute("UPDATE message SET screener_state = 'blocked' WHERE id = ?", blocked);
        MailboxCounters::recount(db, all);
    });
    // Saves the counters, recounts and compares. The recount also stores its result, so an error
    // in one step is reported there and does not carry into the next.
    const auto expectRecountChangesNothing = [&] {
        std::map<std::int64_t, Counters> stored;
        for (const std::int64_t mailbox : all) {
            stored[mailbox] = counters(mailbox);
        }
        write([&](Connection& db) { MailboxCounters::recount(db, all); });
        for (const std::int64_t mailbox : all) {
            EXPECT_EQ(counters(mailbox), stored[mailbox]) << "mailbox " << mailbox;
        }
    };

    // The steps build on each other: the waiting message goes from A to B, to the archive and to
    // the trash, each origin being where the step before left it. Setting seen and then clearing
    // it tries the unread count in both directions.
    const std::vector<std::pair<std::int64_t, MailAction>> steps{
        {waiting, MailAction::setSeen(true)},
        {waiting, MailAction::setSeen(false)},
        {waiting, MailAction::label(boxes.c)},
        {waiting, MailAction::move(boxes.a, boxes.b)},
        {waiting, MailAction::archive(boxes.b)},
        {waiting, MailAction::trash(boxes.archive)},
        {blocked, MailAction::setSeen(true)},
        {blocked, MailAction::setSeen(false)},
        {blocked, MailAction::move(boxes.a, boxes.c)},
    };
    for (const auto& [message, action] : steps) {
        SCOPED_TRACE(std::string(toString(action.kind())) + " of message " + std::to_string(message));
        QueueStore(store).enqueue(action, account, message);
        expectRecountChangesNothing();
    }
}

// Counters that another writer left wrong are not adjusted by what the action changed (that would
// keep them wrong, or floor them at 0) but counted again.
TEST_F(EnqueueTest, StoredCountersThatDisagreeWithTheRowsAreCountedAgain)
{
    const Boxes boxes = world(AccountKind::imap);
    const std::int64_t message = addMessage(account, false, {boxes.a});
    addMessage(account, false, {boxes.a});
    // A holds two unread messages, so zero is wrong for both of its counters.
    write([&](Connection& db) { db.execute("UPDATE mailbox SET unread_count = 0, total_count = 0"); });

    QueueStore(store).enqueue(MailAction::setSeen(true), account, message);
    // One unread of two. Adjusting the stored zeros would have given a total of 0.
    EXPECT_EQ(counters(boxes.a), Counters(1, 2));
    QueueStore(store).enqueue(MailAction::move(boxes.a, boxes.b), account, message);
    // The moved message is already seen, so A keeps its one unread message and its total falls
    // from 2 to 1, while B gains one message and no unread one.
    EXPECT_EQ(counters(boxes.a), Counters(1, 1));
    EXPECT_EQ(counters(boxes.b), Counters(0, 1));
    expectCountersMatchLinks();
}

// Messages acted on in a list: the list's mailbox is the origin only of those it holds.
TEST_F(EnqueueTest, ListedMessagesTakeTheShownMailboxAsOriginOnlyWhereTheyAreLinked)
{
    const Boxes boxes = world(AccountKind::imap);
    struct Case {
        const char* name;
        MailAction action;
        // Nullopt when the list is not that of a single mailbox; an origin that the action brings
        // along is then dropped.
        std::optional<std::int64_t> shown;
        // Queued for the message in A, then for the one in B only.
        MailAction inShown;
        MailAction elsewhere;
    };
    // An origin inside the action is replaced, not kept: trash(c) with A shown is queued as
    // trash(a) for the message in A and as trash() for the one in B. A move keeps its destination
    // in both cases and only its origin varies.
    const std::vector<Case> cases{
        {"trash", MailAction::trash(boxes.c), boxes.a, MailAction::trash(boxes.a), MailAction::trash()},
        {"archive", MailAction::archive(), boxes.a, MailAction::archive(boxes.a), MailAction::archive()},
        {"move", MailAction::move(boxes.c, boxes.c), boxes.a, MailAction::move(boxes.a, boxes.c),
            MailAction::move(std::nullopt, boxes.c)},
        {"no single mailbox shown", MailAction::trash(boxes.a), std::nullopt, MailAction::trash(), MailAction::trash()},
        {"no placement", MailAction::setSeen(true), boxes.a, MailAction::setSeen(true), MailAction::setSeen(true)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Rows of the case before would upset the size and index checks below, so each case starts
        // with an empty queue and two new messages.
        write([](Connection& db) { db.execute("DELETE FROM pending_op"); });
        const std::int64_t inShown = addMessage(account, false, {boxes.a});
        const std::int64_t elsewhere = addMessage(account, false, {boxes.b});

        // The unknown id stands between two valid ones to show that it is skipped without stopping
        // the rest. The result holds account ids, not row ids.
        const Ids woken = QueueStore(store).enqueueForMessages(test.action, {inShown, 4242, elsewhere}, test.shown);

        EXPECT_EQ(woken, Ids{account});
        const auto queued = QueueStore(store).queuedActions(account);
        ASSERT_EQ(queued.size(), 2u);
        EXPECT_EQ(queued[0].messageId, inShown);
        EXPECT_EQ(queued[0].action, test.inShown);
        EXPECT_EQ(queued[1].messageId, elsewhere);
        EXPECT_EQ(queued[1].action, test.elsewhere);
        expectCountersMatchLinks();
    }
}

TEST_F(EnqueueTest, AMoveToAMailboxOfAnotherAccountOrToNoneLeavesTheMessageAlone)
{
    const Boxes boxes = world(AccountKind::imap);
    const std::int64_t mine = addMessage(account, false, {boxes.a});
    const std::int64_t otherAccount = addAccount(AccountKind::icloud, "other@example.com");
    const std::int64_t theirInbox = addMailbox(otherAccount, "INBOX", MailboxRole::inbox);
    const std::int64_t theirs = addMessage(otherAccount, false, {theirInbox});

    // One list with messages of two accounts: B belongs to the first, so only that message is
    // queued, and the returned set names just the account that got a row.
    EXPECT_EQ(QueueStore(store).enqueueForMessages(MailAction::move(std::nullopt, boxes.b), {theirs, mine}, boxes.a),
        Ids{account});
    // The same rule holds for labels: a label mailbox of another account queues nothing.
    EXPECT_EQ(QueueStore(store).enqueueForMessages(MailAction::label(boxes.label), {theirs}, theirInbox), Ids{});
    // A destination that does not exist is passed over in the same way, without an exception.
    EXPECT_EQ(QueueStore(store).enqueueForMessages(MailAction::move(std::nullopt, 4242), {mine}, boxes.a), Ids{});

    // The one row comes from the first call and has A, the mailbox shown, as its origin.
    EXPECT_EQ(queuedActionsOf(account), Actions{MailAction::move(boxes.a, boxes.b)});
    EXPECT_TRUE(queuedActionsOf(otherAccount).empty());
    EXPECT_EQ(links(theirs), Ids{theirInbox});
}

TEST_F(EnqueueTest, ListedMessagesAreQueuedInOneWriteThatAFailureTakesBackWhole)
{
    const Boxes boxes = world(AccountKind::imap);
    const std::int64_t first = addMessage(account, false, {boxes.a});
    const std::int64_t second = addMessage(account, false, {boxes.a});
    // The trigger makes SQLite abort the insert of the second message's row only, so the failure
    // strikes when part of the list may already be written.
    write([&](Connection& db) {
        db.execute("CREATE TRIGGER refuse_second BEFORE INSERT ON pending_op WHEN json_extract(NEW.payload, "
                   "'$.messageId') = "
            + std::to_string(second) + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    });

    EXPECT_THROW(QueueStore(store).enqueueForMessages(MailAction::trash(), {first, second}, boxes.a), DatabaseError);
    // Neither the row nor the move to the trash may remain for the first message, or the list
    // would be left half applied.
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(links(first), Ids{boxes.a});
    expectCountersMatchLinks();
}

}  // namespace
}  // namespace corvane
