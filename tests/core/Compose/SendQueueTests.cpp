/*
 * Checks what happens between pressing send and the start of the delivery. SendStore::sendDraft
 * checks a draft, queues one send action, marks the draft as sending and may add a follow-up
 * reminder; cancelSend takes this back while the action still waits. The tests read the queue, the
 * draft and the reminder rows after each step, since these must change together or not at all. The
 * last test covers the rule for whether a scheduled message waits here or on the provider's
 * server.
 */
#include "Automation/ScheduledSend.h"
#include "Automation/ScheduledSendError.h"
#include "Compose/DraftError.h"
#include "Compose/DraftStore.h"
#include "Compose/SendStore.h"
#include "ComposeStoreTest.h"
#include "Database/DatabaseError.h"
#include "MIME/OutgoingError.h"
#include "Senders/SenderPolicy.h"
#include "Storage/MessageStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <variant>

namespace corvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using State = QueuedAction::State;

// What a follow-up row holds, dates as stored.
struct Reminder {
    std::string messageId;
    // The raw JSON array from the column, so order and spelling are compared as well.
    std::string recipients;
    std::string sentAt;
    std::string dueAt;
    std::string state;

    friend bool operator==(const Reminder&, const Reminder&) = default;
};

class SendQueueTest : public testing::ComposeStoreTest {
protected:
    // Stores an editing draft with one recipient each in To, Cc and Bcc, so a test can see which
    // lists are used. An accountId of 0 stands for the fixture's account.
    Draft draft(std::int64_t accountId = 0)
    {
        return storedDraft(Draft{.accountId = accountId ? accountId : account,
            .fromEmail = "asa@example.se",
            .fromName = "Åsa",
            .to = {{.name = "Bo", .address = "bo@example.com"}},
            .cc = {{.name = std::nullopt, .address = "cy@example.com"}},
            .bcc = {{.name = std::nullopt, .address = "dag@example.com"}},
            .subject = "Rapport",
            .bodyText = "Hej",
            .bodyHtml = "<p>Hej</p>",
            .createdAt = clock->now(),
            .updatedAt = clock->now()});
    }

    // Passes the fixture's now and not the clock's time. With the defaults, a send may start at
    // now + 10s and leaves no reminder.
    std::int64_t send(std::int64_t draftId, double delay = 10, std::optional<TimePoint> scheduledAt = std::nullopt,
        std::optional<double> followUpAfter = std::nullopt)
    {
        return SendStore(store).sendDraft(draftId, delay, scheduledAt, followUpAfter, now);
    }

    // A missing row is reported without ending the test, and the empty action returned lets the
    // remaining checks run.
    QueuedAction queued(std::int64_t opId)
    {
        for (const QueuedAction& action : QueueStore(store).queuedActions(std::nullopt)) {
            if (action.id == opId) {
                return action;
            }
        }
        ADD_FAILURE() << "no row " << opId;
        return {};
    }

    // std::get throws when the row is not a send, so a wrong kind of action fails the test.
    MIME::OutgoingMessage message(std::int64_t opId)
    {
        return std::get<MailAction::Send>(queued(opId).action.value).message;
    }

    std::vector<Reminder> reminders()
    {
        return read([](Connection& db) {
            Statement statement = db.prepare(
                "SELECT message_id_header, recipients_json, sent_at, due_at, state FROM followup_reminder ORDER BY id");
            std::vector<Reminder> rows;
            while (statement.step()) {
                rows.push_back({statement.columnText(0), statement.columnText(1), statement.columnText(2),
                    statement.columnText(3), statement.columnText(4)});
            }
            return rows;
        });
    }

    Draft::State state(std::int64_t draftId) { return DraftStore(store).draft(draftId)->state; }

    std::string date(TimePoint time) { return StoredForms::formatDate(time); }

    std::int64_t account = addAccount("asa@example.se");
    // The caller's time, apart from the store's clock, which stamps created_at.
    TimePoint now = clock->now() + 1h;
};

TEST_F(SendQueueTest, QueuesOneSendAfterTheUndoWindow)
{
    const Draft stored = draft();
    const auto id = *stored.id;
    // Two uploads of the same draft, one waiting and one already running. Sending makes the
    // waiting one pointless, while the running one can no longer be called back.
    queue(account, MailAction::saveDraft(id));
    const auto running = queue(account, MailAction::saveDraft(id), State::running);

    const std::int64_t opId = send(id, 10);

    const QueuedAction row = queued(opId);
    EXPECT_EQ(row.accountId, account);
    EXPECT_EQ(row.state, State::pending);
    EXPECT_EQ(row.notBefore, now + 10s);
    EXPECT_EQ(row.messageId, std::nullopt);
    // createdAt comes from the store's clock and notBefore from the caller's now. As the two are
    // an hour apart, a mix-up would show.
    EXPECT_EQ(row.createdAt, clock->now());
    const auto& action = std::get<MailAction::Send>(row.action.value);
    EXPECT_EQ(action.replyingTo, std::nullopt);
    MIME::OutgoingMessage expected = stored.outgoing(now);
    // The message id is made during the send and cannot be known beforehand, so it is copied over.
    // The rest must equal what the draft itself gives for the same time.
    expected.messageId = action.message.messageId;
    EXPECT_EQ(action.message, expected);
    // Waiting uploads go; the running one reports back when done.
    EXPECT_EQ(queueRows().size(), 2u);
    // The running upload was queued first and is the one that is left; the other row is the send.
    EXPECT_EQ(queueRows()[0].id, running);

    EXPECT_EQ(state(id), Draft::State::sending);
    EXPECT_EQ(DraftStore(store).draft(id)->updatedAt, now);
    EXPECT_TRUE(DraftStore(store).openDrafts().empty());
    EXPECT_TRUE(reminders().empty());
}

TEST_F(SendQueueTest, ANegativeOrMeaninglessDelayCountsAsNone)
{
    // The scheduled time is one second ahead, which is accepted only if the undo window has shrunk
    // to nothing. NaN needs care of its own: it compares false with any number, so a check for
    // delay < 0 lets it through.
    for (const double delay : {-5.0, std::nan(""), -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(delay);
        const std::int64_t opId = send(*draft().id, delay, now + 1s);
        EXPECT_EQ(queued(opId).notBefore, now + 1s);
    }
}

TEST_F(SendQueueTest, AScheduledTimeMustLieAfterTheUndoWindow)
{
    const auto id = *draft().id;
    try {
        // The time must be later than the window's end, not equal to it: with a delay of 10, now +
        // 10s is refused and now + 11s is accepted.
        send(id, 10, now + 10s);
        FAIL() << "queued a send at the end of its undo window";
    } catch (const ScheduledSendError& error) {
        EXPECT_EQ(error, ScheduledSendError::timeInPast());
    }
    // The refusal must come before anything is written, so the same draft can be sent again below.
    EXPECT_TRUE(queueRows().empty());
    EXPECT_EQ(state(id), Draft::State::editing);

    // Held locally: the row itself waits for the time.
    const std::int64_t opId = send(id, 10, now + 11s);
    EXPECT_EQ(queued(opId).notBefore, now + 11s);
    EXPECT_EQ(message(opId).scheduledAt, now + 11s);
    EXPECT_EQ(message(opId).providerScheduled, std::nullopt);
}

TEST_F(SendQueueTest, AWorkAccountsServerHoldsTheScheduledMessage)
{
    const auto work = addAccount("asa@contoso.com", AccountKind::graph);
    Draft stored = draft(work);
    // The From address has to belong to the sending account, or the send is refused before
    // scheduling is considered.
    stored.fromEmail = "asa@contoso.com";
    write([&](Connection& db) { update(db, stored); });

    const std::int64_t opId = send(*stored.id, 10, now + 1h);
    // The queue row waits only for the undo window. The message then goes to the server, which
    // holds it until scheduledAt an hour ahead.
    EXPECT_EQ(queued(opId).notBefore, now + 10s);
    EXPECT_EQ(message(opId).scheduledAt, now + 1h);
    EXPECT_EQ(message(opId).providerScheduled, true);
}

// The wait starts when the message leaves, not when the user presses send. Three days after an
// undo window of 10s gives now + 10s + 72h, and one day after a scheduled now + 2h gives now +
// 26h. Zero and negative waits create no reminder.
TEST_F(SendQueueTest, AFollowUpCountsFromTheSendTime)
{
    const std::int64_t immediate = send(*draft().id, 10, std::nullopt, 3 * 86400.0);
    const std::int64_t scheduled = send(*draft().id, 10, now + 2h, 86400.0);
    send(*draft().id, 10, std::nullopt, 0.0);
    send(*draft().id, 10, std::nullopt, -1.0);

    const std::string recipients = R"(["bo@example.com","cy@example.com"])";
    EXPECT_EQ(reminders(),
        (std::vector<Reminder>{
            {message(immediate).messageId, recipients, date(now + 10s), date(now + 10s + 72h), "waiting"},
            {message(scheduled).messageId, recipients, date(now + 2h), date(now + 26h), "waiting"},
        }));
}

TEST_F(SendQueueTest, WhatCannotBeSentIsRefusedAndLeftAsItWas)
{
    const auto sent = *draft().id;
    const std::int64_t first = send(sent);
    // The draft is already in the sending state, so a second press must not queue a second copy.
    // An unknown id fails with the same type of error.
    EXPECT_THROW(send(sent), DraftError);
    EXPECT_THROW(send(404), DraftError);

    Draft empty = draft();
    empty.to.clear();
    empty.cc.clear();
    empty.bcc.clear();
    write([&](Connection& db) { update(db, empty); });
    try {
        send(*empty.id);
        FAIL();
    } catch (const DraftError& error) {
        EXPECT_EQ(error, DraftError::noRecipients());
    }

    Draft stranger = draft();
    // An address that is not among the account's own. It is Bo's, a recipient, and must not pass
    // as sender.
    stranger.fromEmail = "bo@example.com";
    write([&](Connection& db) { update(db, stranger); });
    EXPECT_THROW(send(*stranger.id), SenderPolicy::SenderError);

    // Only the first, valid send is in the queue; each refused draft is still open for editing.
    ASSERT_EQ(queueRows().size(), 1u);
    EXPECT_EQ(queueRows()[0].id, first);
    EXPECT_EQ(state(*empty.id), Draft::State::editing);
    EXPECT_EQ(state(*stranger.id), Draft::State::editing);

    // Bcc alone is a recipient.
    Draft hidden = draft();
    hidden.to.clear();
    hidden.cc.clear();
    write([&](Connection& db) { update(db, hidden); });
    EXPECT_NO_THROW(send(*hidden.id));
}

TEST_F(SendQueueTest, AFailureInsideTheSendUndoesAllOfIt)
{
    const auto id = *draft().id;
    write([](Connection& db) {
        // The reminder is refused while the rest of the send would succeed. This shows that the
        // draft's state, the queue row and the reminder share one transaction.
        db.execute("CREATE TEMP TRIGGER refuse BEFORE INSERT ON followup_reminder "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    });
    EXPECT_THROW(send(id, 10, std::nullopt, 86400.0), DatabaseError);
    EXPECT_EQ(state(id), Draft::State::editing);
    EXPECT_TRUE(queueRows().empty());
}

TEST_F(SendQueueTest, OnlyAParentOfTheSameAccountIsAnswered)
{
    const auto other = addAccount("asa@gmail.com", AccountKind::gmail);
    int count = 0;
    const auto parentOf = [&](std::int64_t accountId) {
        return *MessageStore(store)
                    .save(Message{.accountId = accountId,
                              .remoteId = "r" + std::to_string(++count),
                              .fromAddr = "bo@example.com",
                              .date = clock->now()},
                        {}, {})
                    .id;
    };
    // Points a stored draft straight at a parent, past the checks of normal creation, which makes
    // it possible to refer to another account's message.
    const auto withParent = [&](std::int64_t parent) {
        Draft reply = draft();
        reply.parentMessageId = parent;
        write([&](Connection& db) { update(db, reply); });
        return *reply.id;
    };
    const auto own = parentOf(account);
    const auto foreign = parentOf(other);
    const auto gone = parentOf(account);
    const std::int64_t answered = send(withParent(own));
    const std::int64_t crossAccount = send(withParent(foreign));
    const auto orphan = withParent(gone);
    // Deleted after the draft was stored but before it is sent. The reply must still go out, just
    // without a message to mark as answered.
    MessageStore(store).deleteMessage(gone);
    const std::int64_t deleted = send(orphan);

    // Only the parent in the sending account is carried along. A parent in another account could
    // not be marked through this one, so replyingTo is empty there, but the send itself goes
    // ahead.
    EXPECT_EQ(std::get<MailAction::Send>(queued(answered).action.value).replyingTo, own);
    EXPECT_EQ(std::get<MailAction::Send>(queued(crossAccount).action.value).replyingTo, std::nullopt);
    EXPECT_EQ(std::get<MailAction::Send>(queued(deleted).action.value).replyingTo, std::nullopt);
}

TEST_F(SendQueueTest, WithdrawingBeforeTheStartGivesTheDraftBack)
{
    const auto id = *draft().id;
    const std::int64_t opId = send(id, 10, std::nullopt, 86400.0);
    // Read now, because withdrawing removes the row that holds it.
    const std::string first = message(opId).messageId;
    clock->advance(5min);

    EXPECT_EQ(SendStore(store).cancelSend(opId), id);
    EXPECT_TRUE(queueRows().empty());
    EXPECT_TRUE(reminders().empty());
    EXPECT_EQ(state(id), Draft::State::editing);
    // Withdrawing stamps the draft from the store's clock, moved five minutes ahead here, and not
    // from the now that was given to the send.
    EXPECT_EQ(DraftStore(store).draft(id)->updatedAt, clock->now());
    // A second withdrawal finds no row and returns nothing, so repeating it does no harm to the
    // draft.
    EXPECT_EQ(SendStore(store).cancelSend(opId), std::nullopt);

    // Sent again, it is a new message.
    EXPECT_NE(message(send(id)).messageId, first);
}

TEST_F(SendQueueTest, ASendThatStartedCannotBeWithdrawn)
{
    const auto id = *draft().id;
    const std::int64_t opId = send(id, 10, std::nullopt, 86400.0);
    // Marks the point of no return: from here the message may already have left, so the row, the
    // reminder and the sending state must stay as they are.
    ASSERT_TRUE(QueueStore(store).markRunning(opId));

    EXPECT_EQ(SendStore(store).cancelSend(opId), std::nullopt);
    EXPECT_EQ(queued(opId).state, State::running);
    EXPECT_EQ(reminders().size(), 1u);
    EXPECT_EQ(state(id), Draft::State::sending);

    // A failed send is no longer waiting either, and cancelSend leaves it alone. Only the pending
    // state can be withdrawn.
    QueueStore(store).failAction(opId, "imap.rejected");
    EXPECT_EQ(SendStore(store).cancelSend(opId), std::nullopt);
    EXPECT_EQ(queued(opId).state, State::failed);
}

TEST_F(SendQueueTest, OnlyASendIsWithdrawn)
{
    const auto upload = queue(account, MailAction::saveDraft(*draft().id));
    const auto deletion = queue(account, MailAction::deleteDraft("r-1"));
    EXPECT_EQ(SendStore(store).cancelSend(upload), std::nullopt);
    EXPECT_EQ(SendStore(store).cancelSend(deletion), std::nullopt);
    EXPECT_EQ(SendStore(store).cancelSend(404), std::nullopt);
    // A payload that is cut-off JSON cannot be read as a send, and must give nothing instead of an
    // exception. The row stays in the queue.
    write([&](Connection& db) { db.execute("UPDATE pending_op SET payload = '{' WHERE id = ?", upload); });
    EXPECT_EQ(SendStore(store).cancelSend(upload), std::nullopt);
    EXPECT_EQ(queueRows().size(), 2u);
}

// A draft may only attach regular files inside its own folder, a direct child of the drafts
// folder. Otherwise a changed row could mail out any file that the program can read.
TEST_F(SendQueueTest, AttachmentsAreSentOnlyFromTheDraftsOwnFolder)
{
    const fs::path drafts = folder.path() / "drafts";
    const fs::path own = drafts / "D1";
    fs::create_directories(own / "A1");
    std::ofstream(own / "A1" / "rapport.pdf") << "%PDF";
    fs::create_directories(drafts / "D2" / "A1");
    std::ofstream(drafts / "D2" / "A1" / "annan.pdf") << "%PDF";
    std::ofstream(folder.path() / "hemlig.txt") << "hemlig";
    // Two ways out by symbolic link: a directory link to the data folder and a file link to a text
    // outside. Their paths begin with the draft's folder, so comparing path text alone would
    // accept both.
    fs::create_directory_symlink(folder.path(), own / "ut");
    fs::create_symlink(folder.path() / "hemlig.txt", own / "A1" / "länk.txt");

    const auto withAttachment = [&](const std::string& path, std::optional<std::string> filesDirectory) {
        Draft stored = draft();
        stored.filesDirectory = std::move(filesDirectory);
        stored.attachments = {{.id = "a", .filename = "f", .mimeType = "text/plain", .path = path, .size = 1}};
        write([&](Connection& db) { update(db, stored); });
        return *stored.id;
    };
    // In order: a file outside, a climb with .., another draft's file, the two links, a directory
    // instead of a file, a relative path, no folder recorded, and two folders that are too wide.
    // The last ones matter because the recorded folder is itself checked; with the whole drafts
    // folder accepted, one draft could reach the files of another.
    const std::vector<std::pair<std::string, std::optional<std::string>>> refused{
        {(folder.path() / "hemlig.txt").string(), own.string()},
        {(own / ".." / ".." / "hemlig.txt").string(), own.string()},
        {(drafts / "D2" / "A1" / "annan.pdf").string(), own.string()},
        {(own / "ut" / "hemlig.txt").string(), own.string()},
        {(own / "A1" / "länk.txt").string(), own.string()},
        {(own / "A1").string(), own.string()},
        {"D1/A1/rapport.pdf", own.string()},
        {(own / "A1" / "rapport.pdf").string(), std::nullopt},
        {(own / "A1" / "rapport.pdf").string(), drafts.string()},
        {(folder.path() / "hemlig.txt").string(), folder.path().string()},
    };
    for (const auto& [path, filesDirectory] : refused) {
        SCOPED_TRACE(path + " in " + filesDirectory.value_or("(none)"));
        const auto id = withAttachment(path, filesDirectory);
        EXPECT_THROW(send(id), MIME::OutgoingError);
        // A refused attachment leaves the draft open, and the empty queue after the loop shows
        // that none of the tries got through.
        EXPECT_EQ(state(id), Draft::State::editing);
    }
    EXPECT_TRUE(queueRows().empty());

    const std::int64_t opId = send(withAttachment((own / "A1" / "rapport.pdf").string(), own.string()));
    // The accepted path is passed on as it was written.
    EXPECT_EQ(message(opId).attachments.at(0).path, (own / "A1" / "rapport.pdf").string());
}

TEST(ScheduledSendMode, OnlyMicrosoftWorkAccountsAreHeldByTheirServer)
{
    struct Case {
        AccountKind kind;
        std::string email;
        ScheduledSend::Mode mode;
    };
    using Mode = ScheduledSend::Mode;
    const std::vector<Case> cases{
        {AccountKind::imap, "asa@contoso.com", Mode::local},
        {AccountKind::gmail, "asa@gmail.com", Mode::local},
        {AccountKind::graph, "asa@contoso.com", Mode::provider},
        {AccountKind::graph, "asa@outlook.com", Mode::local},
        {AccountKind::graph, "asa@Hotmail.co.uk", Mode::local},
        {AccountKind::graph, "asa@LIVE.SE", Mode::local},
        {AccountKind::graph, "a@b@msn.com", Mode::local},
        {AccountKind::graph, "asa@outlookmail.com", Mode::provider},
        {AccountKind::graph, "asa@outlook", Mode::provider},
        {AccountKind::graph, "outlook.com", Mode::local},
        {AccountKind::graph, "", Mode::provider},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.email);
        EXPECT_EQ(ScheduledSend::mode(each.kind, each.email), each.mode);
    }
}

}  // namespace
}  // namespace corvane
