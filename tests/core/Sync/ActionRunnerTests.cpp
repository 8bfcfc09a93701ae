/*
 * Runs ActionRunner::drain against a store and a scripted engine, then checks the DrainResult, the
 * calls the engine recorded and the rows left in the queue. A typical test writes rows with queue,
 * scripts the engine's answers, drains, and reads a row back with entry. Time comes from the
 * fixture's clock, which the tests advance by hand, so start times and delays are compared
 * exactly. Between them the tests fix the life of a row: it is claimed in queue order, and then
 * deleted, put back with a later start time, or, if it is a send that is given up, left as failed.
 */
#include "Compose/DraftStore.h"
#include "Storage/AccountStore.h"
#include "Storage/MessageStore.h"
#include "Sync/ActionRunner.h"
#include "Queue/QueueStore.h"

#include "Compose/DraftRecords.h"
#include "FakeEngine.h"
#include "Platform/CancellationError.h"
#include "Providers/Gmail/GmailError.h"
#include "Providers/IMAP/IMAPMapping.h"
#include "Providers/MailServerError.h"
#include "Storage/Records.h"
#include "StoreTest.h"
#include "Sync/ActionFailure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <latch>
#include <limits>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using testing::FakeEngine;
using State = QueuedAction::State;
using Ids = std::set<std::int64_t>;

constexpr const char* address = "anna@example.com";

// One IMAP account with an inbox, an archive and a label, its engine and its queue; rows are
// written directly, so each test sets exactly the queue it needs.
class ActionRunnerTest : public testing::StoreTest {
protected:
    std::int64_t addAccount(const std::string& email)
    {
        Account account{.kind = AccountKind::imap, .email = email, .color = "blue", .createdAt = clock->now()};
        return *AccountStore(store).save(account).id;
    }

    // The empty id makes this a new row. isLabel matters to the runner: a label action on a
    // mailbox that is a plain folder is dropped.
    std::int64_t addMailbox(std::int64_t accountId, const std::string& path, MailboxRole role, bool isLabel = false)
    {
        return *AccountStore(store).save(Mailbox(std::nullopt, accountId, path, path, path, role, isLabel)).id;
    }

    // The remote id names INBOX whatever mailbox is given, so to the server the message lies in
    // the inbox even when a test links it elsewhere locally.
    std::int64_t addMessage(std::int64_t accountId, std::int64_t mailboxId, std::uint32_t uid)
    {
        Message message{.accountId = accountId,
            .remoteId = IMAPMapping::remoteId("INBOX", 1, uid),
            .fromAddr = "bo@example.com",
            .date = clock->now()};
        return *MessageStore(store).save(message, {mailboxId}, {}).id;
    }

    // The sender is a parameter of its own and need not be an identity of the account, which lets
    // a test store a draft that the runner must refuse.
    std::int64_t addDraft(std::int64_t accountId, const std::string& from)
    {
        return write([&](Connection& db) {
            Draft draft{.accountId = accountId,
                .fromEmail = from,
                .to = {{std::nullopt, "bo@example.com"}},
                .subject = "Utkast",
                .createdAt = clock->now(),
                .updatedAt = clock->now()};
            // Fills in draft.id, which the next line reads.
            insert(db, draft);
            return *draft.id;
        });
    }

    // A row as the queue stores it, with the state, start time and attempts a test needs.
    std::int64_t queue(std::optional<std::int64_t> messageId, const MailAction& action,
        std::optional<Clock::TimePoint> notBefore = std::nullopt, State state = State::pending,
        std::int64_t attempts = 0, std::optional<std::int64_t> accountId = std::nullopt)
    {
        return write([&](Connection& db) {
            // Only the row is written. Unlike QueueStore::enqueue, this leaves the local mailbox
            // links as they were, so a queued move does not show in links.
            PendingOperation row{.accountId = accountId.value_or(account),
                .op = std::string(toString(action.kind())),
                .payload = QueueStore::encode(
                    QueuePayload{.messageId = messageId, .action = action, .state = state, .notBefore = notBefore}),
                .attempts = attempts,
                .createdAt = clock->now()};
            insert(db, row);
            return *row.id;
        });
    }

    // The message id is fixed, and it is what wasSent asks the server about. A test with two sends
    // in the queue gives the second an id of its own to tell them apart.
    MIME::OutgoingMessage outgoing(const std::string& from = address, std::optional<std::int64_t> draftId = {})
    {
        MIME::OutgoingMessage message;
        message.from = {std::nullopt, from};
        message.to = {{std::nullopt, "bo@example.com"}};
        message.subject = "Hej";
        message.body = "Hej Bo";
        message.date = clock->now();
        message.messageId = "<m1@example.com>";
        message.draftId = draftId;
        return message;
    }

    // A default stop_token has no source behind it and can't be stopped, so tests that don't pass
    // one run without a stop.
    DrainResult drain(std::stop_token stop = {})
    {
        return ActionRunner::drain(store, account, engine, clock->now(), stop);
    }

    // Searches the rows of all accounts. An empty result is how the tests see that a row was
    // deleted, as opposed to left failed or pending.
    std::optional<QueuedAction> entry(std::int64_t id)
    {
        for (const QueuedAction& action : QueueStore(store).queuedActions(std::nullopt)) {
            if (action.id == id) {
                return action;
            }
        }
        return std::nullopt;
    }

    // A set, so that the order in which the links are read does not matter.
    Ids links(std::int64_t messageId)
    {
        return read([&](Connection& db) {
            const auto ids = MessageStore::mailboxIds(db, messageId);
            return Ids(ids.begin(), ids.end());
        });
    }

    std::vector<std::string> calls() const { return engine.calls(); }

    // Members are initialised in the order they are declared, and each one below uses those above
    // it: the mailboxes need account, the messages need inbox, and the engine needs account.
    // Moving account down would hand them an id that isn't set yet.
    std::int64_t account = addAccount(address);
    std::int64_t inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
    std::int64_t archive = addMailbox(account, "Archive", MailboxRole::archive);
    std::int64_t label = addMailbox(account, "Work", MailboxRole::custom, true);
    std::int64_t message = addMessage(account, inbox, 5);
    // A second message, because rows wait for each other only within one message. A row for this
    // one shows whether the drain itself went on.
    std::int64_t otherMessage = addMessage(account, inbox, 6);
    // Bound to the account whose rows it performs. With another account id the drain performs
    // nothing.
    FakeEngine engine{account};
};

std::string number(std::int64_t value)
{
    return std::to_string(value);
}

// Attempt n waits 5 × 3^(n-1) seconds: the sixth waits 5 × 243 = 1215, and the seventh would wait
// 3645 but is held to 3600. Zero and negative attempts count as the first. Attempt 1000 must still
// give 3600, although 3^999 is far beyond what a double can hold.
TEST(ActionRunnerBackoffTest, TriplesFromFiveSecondsUpToAnHour)
{
    const std::vector<std::pair<std::int64_t, double>> delays{{-3, 5}, {0, 5}, {1, 5}, {2, 15}, {3, 45}, {4, 135},
        {5, 405}, {6, 1215}, {7, 3600}, {8, 3600}, {30, 3600}, {1000, 3600}};
    for (const auto& [attempt, seconds] : delays) {
        EXPECT_DOUBLE_EQ(ActionRunner::backoff(attempt), seconds) << "attempt " << attempt;
    }
}

TEST_F(ActionRunnerTest, PerformsEveryKindThroughTheEngineInQueueOrder)
{
    // Made and then deleted, so that the id was once real but has no row when the queue is
    // drained.
    const std::int64_t deletedFolder = addMailbox(account, "Old", MailboxRole::custom);
    write([&](Connection& db) { deleteByKey<Mailbox>(db, deletedFolder); });
    queue(message, MailAction::setSeen(true));
    queue(message, MailAction::setFlagged(false));
    queue(message, MailAction::move(inbox, archive));
    queue(otherMessage, MailAction::archive(inbox));
    // An origin that is gone is no reason to fail.
    queue(otherMessage, MailAction::trash(deletedFolder));
    queue(message, MailAction::label(label));
    queue(std::nullopt, MailAction::deleteDraft("<d1@example.com>"));

    // Fields not named keep their defaults, so this also checks that nothing was dropped, left
    // over or interrupted.
    EXPECT_EQ(drain(), (DrainResult{.completed = 7}));

    const std::string m = number(message);
    const std::string o = number(otherMessage);
    // The calls of the two messages are interleaved just as they were queued. The missing origin
    // of the trash action reaches the engine as nil, while the message still goes to the trash.
    EXPECT_EQ(calls(),
        (std::vector<std::string>{"setSeen " + m + " true", "setFlagged " + m + " false",
            "move " + m + " " + number(inbox) + " " + number(archive), "archive " + o + " " + number(inbox),
            "trash " + o + " nil", "addLabel " + m + " " + number(label), "deleteDraft <d1@example.com>"}));
    EXPECT_TRUE(QueueStore(store).queuedActions(account).empty());
}

// A transient error counts an attempt, delays the row by the backoff and ends the drain. A refused
// login also ends it, but counts no attempt and waits a fixed 60 seconds. Gone and permanent
// errors delete the row, and the drain goes on.
TEST_F(ActionRunnerTest, EachKindOfFailureTakesItsOwnPath)
{
    struct Case {
        const char* name;
        std::function<void()> fail;
        // The failed row afterwards: nothing when it was deleted.
        std::optional<QueuedAction> expected;
        // remaining counts the rows still pending, including those put back for later. dropped
        // counts the rows given up, whether deleted or left failed.
        DrainResult result;
        // Whether the drain went on to the next row.
        bool wentOn;
    };
    const auto now = clock->now();
    // Builds the whole row except its id, which isn't known until the row is queued. The loop
    // fills that in before comparing.
    const auto pending = [&](std::int64_t attempts, std::chrono::seconds delay, std::string code) {
        return QueuedAction{.accountId = account,
            .messageId = message,
            .action = MailAction::setFlagged(true),
            .state = State::pending,
            .attempts = attempts,
            .notBefore = now + delay,
            .lastError = std::move(code),
            .createdAt = now};
    };
    const std::vector<Case> cases{
        {"transient", [] { throw GmailError::server(503, std::nullopt); },
            pending(1, 5s, "gmail.server(status: 503, reason: nil)"), {.remaining = 2, .interrupted = true}, false},
        {"cancelled", [] { throw CancellationError(); }, pending(1, 5s, "CancellationError"),
            {.remaining = 2, .interrupted = true}, false},
        {"authentication", [] { throw MailServerError::wrongPassword(); }, pending(0, 60s, "imap.wrongPassword"),
            {.remaining = 2, .needsAuthentication = true}, false},
        {"gone", [] { throw GmailError::notFound(); }, std::nullopt, {.completed = 1, .dropped = 1}, true},
        {"permanent", [] { throw MailServerError::rejected("no"); }, std::nullopt, {.completed = 1, .dropped = 1},
            true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A row put back by the case before would still be here, and would hold back the new row
        // of the same message.
        write([](Connection& db) { db.execute("DELETE FROM pending_op"); });
        engine.clearCalls();
        const std::int64_t failing = queue(message, MailAction::setFlagged(true));
        // On another message, so the failed row can't hold it back. If it isn't performed, it is
        // because the drain ended.
        queue(otherMessage, MailAction::setSeen(true));
        engine.script.setFlagged.then(test.fail);

        EXPECT_EQ(drain(), test.result);

        std::optional<QueuedAction> expected = test.expected;
        if (expected) {
            expected->id = failing;
        }
        EXPECT_EQ(entry(failing), expected);
        // Two calls mean that the failing row and the next one both reached the engine.
        EXPECT_EQ(calls().size(), test.wentOn ? 2u : 1u);
    }
}

TEST_F(ActionRunnerTest, AFlagIsGivenUpAtItsTenthTransientFailure)
{
    const std::int64_t id = queue(message, MailAction::setFlagged(true));
    engine.script.setFlagged.alwaysThrow(MailServerError::unreachable("imap.example.com"));

    // Nine failures put the row back, with attempts going from 1 to 9. The tenth falls outside the
    // loop because it ends differently.
    for (int attempt = 1; attempt < 10; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(drain(), (DrainResult{.remaining = 1, .interrupted = true}));
        ASSERT_TRUE(entry(id));
        EXPECT_EQ(entry(id)->attempts, attempt);
        // backoff gives seconds as a double. The delays are whole numbers, so the cast to seconds
        // loses nothing.
        EXPECT_EQ(entry(id)->notBefore,
            clock->now()
                + std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::duration<double>(ActionRunner::backoff(attempt))));
        // Not due before its start time.
        EXPECT_EQ(drain(), (DrainResult{.remaining = 1}));
        // An hour is the longest backoff, so the row is due again whatever the attempt.
        clock->advance(1h);
    }
    // Giving up does not interrupt the drain, although the error is the same transient one as
    // before.
    EXPECT_EQ(drain(), (DrainResult{.dropped = 1}));
    EXPECT_EQ(entry(id), std::nullopt);
    // One call for each round and one for the last. The extra drain in each round found the row
    // not yet due and made none.
    EXPECT_EQ(calls().size(), 10u);
}

// A send gets thirty attempts where a flag gets ten, and giving up keeps the row, so the unsent
// message and its last error stay in the queue.
TEST_F(ActionRunnerTest, ASendSurvivesUntilItsThirtiethFailureAndIsLeftFailed)
{
    const std::int64_t id = queue(std::nullopt, MailAction::send(outgoing()));
    engine.script.send.alwaysThrow(MailServerError::unreachable("smtp.example.com"));

    for (int attempt = 1; attempt < 30; ++attempt) {
        ASSERT_EQ(drain(), (DrainResult{.remaining = 1, .interrupted = true})) << attempt;
        clock->advance(1h);
    }
    // Counted as dropped although the row is still there: the number says that the runner gave up,
    // not that the row was deleted.
    EXPECT_EQ(drain(), (DrainResult{.dropped = 1}));

    const auto failed = entry(id);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->state, State::failed);
    EXPECT_EQ(failed->attempts, 30);
    EXPECT_EQ(failed->lastError, "imap.unreachable");
    // Thirty attempts give thirty sends but 29 questions, since the first attempt has nothing to
    // ask about. The "nil" is the answered message, which this send doesn't have.
    const auto log = calls();
    EXPECT_EQ(std::count(log.begin(), log.end(), "send <m1@example.com> nil"), 30);
    // Every retry first asks whether the last attempt went out after all.
    EXPECT_EQ(std::count(log.begin(), log.end(), "wasSent <m1@example.com>"), 29);
}

// One attempt on the row makes the runner ask first. A yes completes the send without sending, and
// what follows a send is still done: the answered message is marked and the draft deleted.
TEST_F(ActionRunnerTest, ARetriedSendTheServerAlreadyHoldsIsNotSentAgain)
{
    const std::int64_t draft = addDraft(account, address);
    const std::int64_t id
        = queue(std::nullopt, MailAction::send(outgoing(address, draft), message), std::nullopt, State::pending, 1);
    engine.script.wasSent.thenReturn(true);

    EXPECT_EQ(drain(), (DrainResult{.completed = 1}));

    EXPECT_EQ(calls(), std::vector<std::string>{"wasSent <m1@example.com>"});
    EXPECT_EQ(entry(id), std::nullopt);
    EXPECT_TRUE(MessageStore(store).message(message)->isAnswered);
    EXPECT_EQ(DraftStore(store).draft(draft), std::nullopt);
}

// Only a clear yes stops the second send. A no, an unknown answer and a failure to ask all lead to
// sending, and the failed question is not counted as a failed attempt.
TEST_F(ActionRunnerTest, ASendIsSentAgainUnlessTheServerSurelyHoldsIt)
{
    const std::int64_t otherAccount = addAccount("eva@example.com");
    // A message of another account, given below as the one being answered. The engine must get nil
    // in its place.
    const std::int64_t foreign = addMessage(otherAccount, addMailbox(otherAccount, "INBOX", MailboxRole::inbox), 9);
    const std::vector<std::function<void()>> answers{
        [&] { engine.script.wasSent.thenReturn(false); },
        [&] { engine.script.wasSent.thenReturn(std::optional<bool>()); },
        [&] { engine.script.wasSent.thenThrow(MailServerError::unreachable("imap.example.com")); },
    };
    for (const auto& answer : answers) {
        engine.clearCalls();
        answer();
        queue(std::nullopt, MailAction::send(outgoing(), message), std::nullopt, State::pending, 1);
        EXPECT_EQ(drain(), (DrainResult{.completed = 1}));
        EXPECT_EQ(calls(),
            (std::vector<std::string>{"wasSent <m1@example.com>", "send <m1@example.com> " + number(message)}));
    }

    // A first attempt does not ask, and an answered message of another account is never handed over.
    engine.clearCalls();
    queue(std::nullopt, MailAction::send(outgoing(), foreign));
    EXPECT_EQ(drain(), (DrainResult{.completed = 1}));
    EXPECT_EQ(calls(), std::vector<std::string>{"send <m1@example.com> nil"});
}

// The attempt count alone can't tell whether a send was tried: a refused login leaves it at 0, and
// a retry by the user sets it back to 0. The runner must know of the earlier try by other means,
// or the message could go out twice.
TEST_F(ActionRunnerTest, ASendTriedBeforeAsksWhetherItWentOutEvenWhenTheTryWasNotCounted)
{
    struct Case {
        const char* name;
        // Fails the first try and leaves the row ready for the next one, attempts back at 0.
        std::function<void(std::int64_t id)> failFirstTry;
    };
    const std::vector<Case> cases{
        {"after an authentication failure",
            [&](std::int64_t) {
                // The server took the message; a later step of the send was refused.
                engine.script.send.thenThrow(MailServerError::wrongPassword());
                EXPECT_TRUE(drain().needsAuthentication);
                // Sixty seconds is the wait after a refused login, so the row is due again exactly
                // now.
                clock->advance(60s);
            }},
        {"retried by the user after it failed for good",
            [&](std::int64_t id) {
                engine.script.send.thenThrow(MailServerError::rejected("550"));
                EXPECT_EQ(drain(), (DrainResult{.dropped = 1}));
                // Puts the failed row back in the queue. Without this no drain would take it up.
                QueueStore(store).retryFailed(id);
            }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        engine.clearCalls();
        const std::int64_t id = queue(std::nullopt, MailAction::send(outgoing()));
        test.failFirstTry(id);
        // Makes sure that the case really is one where the count says nothing. With a count of 1
        // the test would pass for the wrong reason.
        ASSERT_EQ(entry(id)->attempts, 0);
        engine.script.wasSent.thenReturn(true);

        EXPECT_EQ(drain(), (DrainResult{.completed = 1}));

        // One send and one question: the second drain asks, gets a yes, and does not send again.
        EXPECT_EQ(calls(), (std::vector<std::string>{"send <m1@example.com> nil", "wasSent <m1@example.com>"}));
        EXPECT_EQ(entry(id), std::nullopt);
    }
}

TEST_F(ActionRunnerTest, ASentDraftIsDeletedAfterTheSend)
{
    const std::int64_t draft = addDraft(account, address);
    queue(std::nullopt, MailAction::send(outgoing(address, draft)));

    EXPECT_EQ(drain(), (DrainResult{.completed = 1}));

    EXPECT_EQ(DraftStore(store).draft(draft), std::nullopt);
    ASSERT_EQ(engine.sentMessages().size(), 1u);
    // The whole message is compared, its date included. It matches because the clock has not moved
    // since the row was queued.
    EXPECT_EQ(engine.sentMessages()[0], outgoing(address, draft));
}

// A send that waits in this queue is dated when the drain hands it over. One that the server holds
// is handed over early and dated with the time the server will release it.
TEST_F(ActionRunnerTest, ASendIsDatedWhenItIsHandedOverOrWhenTheServerReleasesIt)
{
    const Clock::TimePoint queuedAt = clock->now();
    const Clock::TimePoint monday = queuedAt + 72h;
    MIME::OutgoingMessage later = outgoing();
    later.scheduledAt = monday;
    // This row waits here until Monday, so its start time is the scheduled time.
    queue(std::nullopt, MailAction::send(later), monday);
    MIME::OutgoingMessage held = outgoing();
    held.messageId = "<m2@example.com>";
    held.scheduledAt = monday;
    held.providerScheduled = true;
    // This row is due after ten seconds although its message is scheduled for Monday, since the
    // server does the waiting.
    queue(std::nullopt, MailAction::send(held), queuedAt + 10s);

    clock->advance(10s);
    EXPECT_EQ(drain(), (DrainResult{.completed = 1, .remaining = 1}));
    clock->advance(72h);
    EXPECT_EQ(drain(), (DrainResult{.completed = 1}));

    const std::vector<MIME::OutgoingMessage> sent = engine.sentMessages();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].messageId, "<m2@example.com>");
    EXPECT_EQ(sent[0].date, monday);
    EXPECT_EQ(sent[1].messageId, "<m1@example.com>");
    // Ten seconds past Monday: the date is the time of the drain and not the scheduled time.
    EXPECT_EQ(sent[1].date, queuedAt + 10s + 72h);
}

// An attachment has to lie in the folder that the draft's row names. The refusal comes before the
// engine is called, leaves the send failed and keeps the draft.
TEST_F(ActionRunnerTest, OnlyFilesOfTheDraftsOwnFolderAreSent)
{
    const std::int64_t draft = addDraft(account, address);
    const std::filesystem::path own = folder.path() / "drafts" / "D1";
    std::filesystem::create_directories(own / "A1");
    std::ofstream(own / "A1" / "rapport.pdf") << "%PDF";
    // The file exists, so the refusal below comes from where it lies and not from its absence. Its
    // path starts with the draft's own folder and leaves it by three steps up, from A1 to D1, to
    // drafts, to the root, so comparing the start of the text would not catch it.
    std::ofstream(folder.path() / "secret.txt") << "secret";
    write(
        [&](Connection& db) { db.execute("UPDATE draft SET files_directory = ? WHERE id = ?", own.string(), draft); });
    const auto withFile = [&](const std::filesystem::path& path) {
        MIME::OutgoingMessage message = outgoing(address, draft);
        message.attachments = {{.filename = "rapport.pdf", .mimeType = "application/pdf", .path = path.string()}};
        return message;
    };

    // A tampered row naming a file elsewhere is refused before the server sees anything.
    const std::int64_t tampered
        = queue(std::nullopt, MailAction::send(withFile(own / "A1" / ".." / ".." / ".." / "secret.txt")));
    EXPECT_EQ(drain(), (DrainResult{.dropped = 1}));
    EXPECT_TRUE(calls().empty());
    // The error carries the attachment's file name and not the path in the row.
    EXPECT_EQ(entry(tampered)->lastError, "outgoing.attachmentMissing(\"rapport.pdf\")");
    EXPECT_TRUE(DraftStore(store).draft(draft));

    QueueStore(store).discardAction(tampered);
    queue(std::nullopt, MailAction::send(withFile(own / "A1" / "rapport.pdf")));
    EXPECT_EQ(drain(), (DrainResult{.completed = 1}));
    ASSERT_EQ(engine.sentMessages().size(), 1u);
    EXPECT_EQ(DraftStore(store).draft(draft), std::nullopt);
}

// A sender that is no longer an identity is a permanent error, so the first drain gives up without
// a retry. As with other sends, the row stays as failed.
TEST_F(ActionRunnerTest, ASenderNoLongerAnIdentityLeavesTheSendFailed)
{
    const std::int64_t id = queue(std::nullopt, MailAction::send(outgoing("old@example.com")));

    EXPECT_EQ(drain(), (DrainResult{.dropped = 1}));

    EXPECT_TRUE(calls().empty());
    const auto failed = entry(id);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->state, State::failed);
    EXPECT_EQ(failed->lastError, "sender.notAnIdentityOfAccount");
    // A failed send waits for the user and is never taken up by a drain.
    EXPECT_EQ(drain(), DrainResult{});
}

// Rows of one message run strictly in queue order. The first isn't due yet, so the flag and the
// move behind it wait even though they are due themselves; otherwise the move could overtake an
// earlier change.
TEST_F(ActionRunnerTest, LaterActionsOnAMessageWaitForItsEarlierOne)
{
    queue(message, MailAction::setSeen(true), clock->now() + 10s);
    queue(message, MailAction::setFlagged(true));
    queue(otherMessage, MailAction::setFlagged(true));
    queue(message, MailAction::move(inbox, archive));
    // Actions without a message are never held back.
    queue(std::nullopt, MailAction::deleteDraft("<d1@example.com>"));

    // The three remaining are the row that isn't due and the two waiting behind it.
    EXPECT_EQ(drain(), (DrainResult{.completed = 2, .remaining = 3}));
    EXPECT_EQ(calls(),
        (std::vector<std::string>{"setFlagged " + number(otherMessage) + " true", "deleteDraft <d1@example.com>"}));

    clock->advance(10s);
    engine.clearCalls();
    // One drain now takes all three: a row that completes frees the next one of its message within
    // the same pass.
    EXPECT_EQ(drain(), (DrainResult{.completed = 3}));
    const std::string m = number(message);
    EXPECT_EQ(calls(),
        (std::vector<std::string>{"setSeen " + m + " true", "setFlagged " + m + " true",
            "move " + m + " " + number(inbox) + " " + number(archive)}));
}

TEST_F(ActionRunnerTest, ARunningRowHoldsBackTheLaterRowsOfItsMessage)
{
    const std::int64_t running = queue(message, MailAction::setSeen(true), std::nullopt, State::running, 1);
    const std::int64_t waiting = queue(message, MailAction::setFlagged(true));
    queue(otherMessage, MailAction::setSeen(true));

    // Only the waiting row counts as remaining. The running one belongs to whoever claimed it, and
    // this drain neither counts nor touches it.
    EXPECT_EQ(drain(), (DrainResult{.completed = 1, .remaining = 1}));

    EXPECT_EQ(calls(), std::vector<std::string>{"setSeen " + number(otherMessage) + " true"});
    EXPECT_EQ(entry(running)->state, State::running);
    EXPECT_EQ(entry(waiting)->attempts, 0);
}

TEST_F(ActionRunnerTest, ASendGivenUpForGoodHoldsNothingBack)
{
    // The row carries the message id, so it would hold back the flag behind it if failed rows
    // counted as earlier work.
    const std::int64_t failed = queue(message, MailAction::send(outgoing(), message), std::nullopt, State::failed, 30);
    queue(message, MailAction::setFlagged(true));

    EXPECT_EQ(drain(), (DrainResult{.completed = 1}));

    EXPECT_EQ(calls(), std::vector<std::string>{"setFlagged " + number(message) + " true"});
    EXPECT_EQ(entry(failed)->state, State::failed);
}

// The claim, and not the listing, decides who performs a row. When the claim finds the row already
// taken, the drain passes over it, and it must also hold back the later rows of that message,
// whose earlier action is still under way.
TEST_F(ActionRunnerTest, ARowClaimedElsewhereHoldsBackTheLaterRowsOfItsMessage)
{
    queue(message, MailAction::setSeen(true));
    const std::int64_t claimed = queue(otherMessage, MailAction::setSeen(true));
    queue(otherMessage, MailAction::setFlagged(true));
    // Another pass takes the row between this drain's listing and its claim.
    engine.script.setSeen.then([&] { ASSERT_TRUE(QueueStore(store).markRunning(claimed)); });

    // The one remaining is the flag behind the claimed row. The claimed row itself is running and
    // isn't counted.
    EXPECT_EQ(drain(), (DrainResult{.completed = 1, .remaining = 1}));
    EXPECT_EQ(calls(), std::vector<std::string>{"setSeen " + number(message) + " true"});
}

TEST_F(ActionRunnerTest, ARowWithAColumnOfTheWrongTypeDoesNotStopTheOthers)
{
    queue(message, MailAction::setSeen(true));
    const std::int64_t damaged = queue(otherMessage, MailAction::setSeen(true));
    queue(otherMessage, MailAction::setFlagged(true));
    // The bytes stay the same but SQLite now holds them as a blob, so what fails is the column's
    // type and not the content.
    write([&](Connection& db) {
        db.execute("UPDATE pending_op SET payload = CAST(payload AS BLOB) WHERE id = ?", damaged);
    });

    EXPECT_EQ(drain(), (DrainResult{.completed = 2}));

    EXPECT_EQ(calls(),
        (std::vector<std::string>{
            "setSeen " + number(message) + " true", "setFlagged " + number(otherMessage) + " true"}));
    // Counted in SQL because the damaged row shows up nowhere in the DrainResult. It is still in
    // the table, yet it didn't hold back the later row of its message.
    EXPECT_EQ(integer("SELECT COUNT(*) FROM pending_op"), 1);
}

TEST_F(ActionRunnerTest, AnAttemptCountOutOfRangeNeitherOverflowsNorRetriesForEver)
{
    struct Case {
        const char* name;
        std::int64_t attempts;
        // The row after one transient failure: its count, or nothing when it was given up.
        std::optional<std::int64_t> afterwards;
    };
    // Adding one to the largest value would overflow, which is undefined for a signed integer, so
    // that row must be given up without the sum. 9 becomes 10, which is the limit. Counts below
    // zero are taken as zero, so one failure gives 1 and not -4, which would grant extra retries.
    const std::vector<Case> cases{
        {"at the top of the range", std::numeric_limits<std::int64_t>::max(), std::nullopt},
        {"one below the limit", 9, std::nullopt},
        {"below zero", -5, 1},
        {"at the bottom of the range", std::numeric_limits<std::int64_t>::min(), 1},
    };
    engine.script.setFlagged.alwaysThrow(MailServerError::unreachable("imap.example.com"));
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::int64_t id
            = queue(message, MailAction::setFlagged(true), std::nullopt, State::pending, test.attempts);

        const DrainResult result = drain();

        if (test.afterwards) {
            EXPECT_EQ(result, (DrainResult{.remaining = 1, .interrupted = true}));
            ASSERT_TRUE(entry(id));
            EXPECT_EQ(entry(id)->attempts, *test.afterwards);
            // A row left here would be earlier work on the same message and hold back the row of
            // the next case.
            write([&](Connection& db) { deleteByKey<PendingOperation>(db, id); });
        } else {
            EXPECT_EQ(result, (DrainResult{.dropped = 1}));
            EXPECT_EQ(entry(id), std::nullopt);
        }
    }
}

// The engine must belong to the account being drained, or actions would go to the wrong mailbox.
// On a mismatch no row is claimed, and the rows keep their state and attempts for a later drain.
TEST_F(ActionRunnerTest, AnEngineOfAnotherAccountPerformsNothing)
{
    const std::int64_t id = queue(message, MailAction::setSeen(true));
    queue(message, MailAction::setFlagged(true), clock->now() + 1h);
    queue(std::nullopt, MailAction::send(outgoing()), std::nullopt, State::failed, 3);
    engine.setAccountId(account + 1);

    // The due row and the one that starts in an hour both count as remaining; the failed send does
    // not.
    EXPECT_EQ(drain(), (DrainResult{.remaining = 2}));

    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(entry(id)->attempts, 0);
    EXPECT_EQ(entry(id)->state, State::pending);
}

// An action needs its message, and a move or a label also needs a mailbox to go to. A missing
// origin is different: a trash action still runs without one.
TEST_F(ActionRunnerTest, ActionsWhoseMessageOrMailboxIsGoneAreDroppedWithoutTheServer)
{
    const std::int64_t folder = addMailbox(account, "Projects", MailboxRole::custom);
    queue(std::nullopt, MailAction::setSeen(true));
    queue(message, MailAction::move(inbox, 4242));
    queue(std::nullopt, MailAction::trash(inbox));
    queue(message, MailAction::label(4242));
    // Labelling with a folder would move the message instead.
    queue(message, MailAction::label(folder));

    // All five go in one drain. Three of them are on the same message, so a dropped row does not
    // hold back those behind it.
    EXPECT_EQ(drain(), (DrainResult{.dropped = 5}));

    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(QueueStore(store).queuedActions(account).empty());
}

// For this action a copy that is already gone is the result asked for, so it counts as completed
// and not as dropped. Other errors take the usual path, here a retry.
TEST_F(ActionRunnerTest, ADeleteDraftWhoseCopyIsGoneCompletes)
{
    const std::int64_t gone = queue(std::nullopt, MailAction::deleteDraft("<d1@example.com>"));
    const std::int64_t unreachable = queue(std::nullopt, MailAction::deleteDraft("<d2@example.com>"));
    // The scripted answers are used in order: this one for the first call and the next for the
    // second.
    engine.script.deleteDraft.thenThrow(GmailError::notFound());
    engine.script.deleteDraft.thenThrow(MailServerError::unreachable("imap.example.com"));

    EXPECT_EQ(drain(), (DrainResult{.completed = 1, .remaining = 1, .interrupted = true}));

    EXPECT_EQ(entry(gone), std::nullopt);
    EXPECT_EQ(entry(unreachable)->lastError, "imap.unreachable");
}

// Three drafts with nothing to upload: one is deleted, one is being sent, and one belongs to
// another account. Each row completes quietly without a call, since there is no failure to report.
TEST_F(ActionRunnerTest, SaveDraftUploadsOnlyAnEditedDraftOfItsAccount)
{
    const std::int64_t otherAccount = addAccount("eva@example.com");
    const std::int64_t sent = addDraft(account, address);
    write([&](Connection& db) { deleteByKey<Draft>(db, sent); });
    const std::int64_t sending = addDraft(account, address);
    write([&](Connection& db) { db.execute("UPDATE draft SET state = 'sending' WHERE id = ?", sending); });
    const std::int64_t elsewhere = addDraft(otherAccount, "eva@example.com");
    queue(std::nullopt, MailAction::saveDraft(sent));
    queue(std::nullopt, MailAction::saveDraft(sending));
    queue(std::nullopt, MailAction::saveDraft(elsewhere));

    EXPECT_EQ(drain(), (DrainResult{.completed = 3}));
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(DraftStore(store).draft(elsewhere)->remoteId, std::nullopt);
}

// The engine gets the old remote id only when the copy lies in the account being drained. The
// second draft's copy is in another account, so the engine gets nil and makes a new copy instead
// of replacing one it doesn't hold.
TEST_F(ActionRunnerTest, SaveDraftReplacesItsOwnCopyAndRecordsTheNewOne)
{
    const std::int64_t otherAccount = addAccount("eva@example.com");
    const std::int64_t draft = addDraft(account, address);
    const std::int64_t moved = addDraft(account, address);
    write([&](Connection& db) {
        db.execute("UPDATE draft SET remote_id = '<old@example.com>', remote_account_id = ?, parent_message_id = ? "
                   "WHERE id = ?",
            account, message, draft);
        db.execute("UPDATE draft SET remote_id = '<far@example.com>', remote_account_id = ? WHERE id = ?", otherAccount,
            moved);
    });
    queue(std::nullopt, MailAction::saveDraft(draft));
    queue(std::nullopt, MailAction::saveDraft(moved));
    engine.script.saveDraft.thenReturn(std::string("<new@example.com>"));
    engine.script.saveDraft.thenReturn(std::string("<new2@example.com>"));

    EXPECT_EQ(drain(), (DrainResult{.completed = 2}));

    // Each call shows the draft, the copy to replace and the message being answered.
    EXPECT_EQ(calls(),
        (std::vector<std::string>{"saveDraft " + number(draft) + " <old@example.com> " + number(message),
            "saveDraft " + number(moved) + " nil nil"}));
    EXPECT_EQ(DraftStore(store).draft(draft)->remoteId, "<new@example.com>");
    EXPECT_EQ(DraftStore(store).draft(moved)->remoteId, "<new2@example.com>");
    // The account is recorded along with the new id. If it still named the other account, the next
    // upload would not replace this copy.
    EXPECT_EQ(DraftStore(store).draft(moved)->remoteAccountId, account);
}

// The same check as for a send, but the row is deleted and not left failed.
TEST_F(ActionRunnerTest, ADraftFromAnAddressNoLongerAnIdentityIsNotUploaded)
{
    const std::int64_t draft = addDraft(account, "old@example.com");
    const std::int64_t id = queue(std::nullopt, MailAction::saveDraft(draft));

    EXPECT_EQ(drain(), (DrainResult{.dropped = 1}));

    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(entry(id), std::nullopt);
}

TEST_F(ActionRunnerTest, ARefusedMoveGivesTheMessageBackItsServerFolder)
{
    // enqueue and not queue, because it also moves the local link at once. That local change is
    // what the refusal has to undo.
    ASSERT_TRUE(QueueStore(store).enqueue(MailAction::move(inbox, archive), account, message));
    ASSERT_EQ(links(message), Ids{archive});
    engine.script.move.thenThrow(MailServerError::rejected("NO [CANNOT]"));

    EXPECT_EQ(drain(), (DrainResult{.dropped = 1}));

    // Back in the inbox, the folder that the message's remote id names.
    EXPECT_EQ(links(message), Ids{inbox});
    EXPECT_TRUE(QueueStore(store).queuedActions(account).empty());
}

// Putting a message back in its server folder is meant for refused moves. A label changes no
// folder, so a refusal must not pull the message out of the archive, even though the server still
// shows it in the inbox.
TEST_F(ActionRunnerTest, ARefusedLabelLeavesTheFoldersAlone)
{
    // The message sits in the archive locally while the server still shows it in the inbox.
    write([&](Connection& db) {
        db.execute("UPDATE message_mailbox SET mailbox_id = ? WHERE message_id = ?", archive, message);
    });
    queue(message, MailAction::label(label));
    engine.script.addLabel.thenThrow(MailServerError::rejected("no"));

    EXPECT_EQ(drain(), (DrainResult{.dropped = 1}));
    EXPECT_EQ(links(message), Ids{archive});
}

TEST_F(ActionRunnerTest, AStopRequestEndsTheDrainBeforeTheNextClaim)
{
    std::stop_source stop;
    queue(message, MailAction::setSeen(true));
    const std::int64_t second = queue(otherMessage, MailAction::setSeen(true));
    // The action under way finishes; the stop is seen before the next row is claimed.
    engine.script.setSeen.then([&] { stop.request_stop(); });

    // Interrupted although the one action it took succeeded, because the stop left a due row
    // behind.
    EXPECT_EQ(drain(stop.get_token()), (DrainResult{.completed = 1, .remaining = 1, .interrupted = true}));

    EXPECT_EQ(calls().size(), 1u);
    // Still pending with no attempt counted, so the row was never claimed and the next drain can
    // take it at once.
    EXPECT_EQ(entry(second)->state, State::pending);
    EXPECT_EQ(entry(second)->attempts, 0);
}

// A stop that cuts an action short is no failure of the action: the row goes back due at once,
// without backoff. A CancellationError with no stop behind it is treated as transient instead,
// with one attempt counted and a wait of five seconds.
TEST_F(ActionRunnerTest, AnActionTheStopCutsShortGoesBackAtOnceAndOnlyASendKeepsItsAttempt)
{
    const auto cutShort = [&](std::optional<std::int64_t> messageId, const MailAction& action, auto& script) {
        write([](Connection& db) { db.execute("DELETE FROM pending_op"); });
        const std::int64_t id = queue(messageId, action);
        // Holds the stop until the engine is inside the action. An earlier stop would be seen
        // before the claim, and the test would check the wrong case.
        std::latch entered{1};
        script.then([&](std::stop_token stop) {
            entered.count_down();
            FakeEngine::waitUntilStopped(stop);
        });
        std::stop_source stop;
        // Runs on another thread because the action blocks until the stop. The future is declared
        // after the latch and the stop source and so is destroyed first, and its destructor waits
        // for the thread that uses them.
        auto drained = std::async(std::launch::async, [&] { return drain(stop.get_token()); });
        entered.wait();
        stop.request_stop();
        // Reports a drain that ignores the stop. get() would still wait for it, so such a drain
        // also hangs the test.
        EXPECT_EQ(drained.wait_for(10s), std::future_status::ready);
        EXPECT_EQ(drained.get(), (DrainResult{.remaining = 1, .interrupted = true}));
        return entry(id);
    };

    const auto flag = cutShort(message, MailAction::setFlagged(true), engine.script.setFlagged);
    ASSERT_TRUE(flag);
    EXPECT_EQ(flag->state, State::pending);
    // Setting a flag twice does no harm, so nothing needs to be remembered about the try that was
    // cut short.
    EXPECT_EQ(flag->attempts, 0);
    EXPECT_EQ(flag->notBefore, clock->now());
    EXPECT_EQ(flag->lastError, "CancellationError");

    // The server may have taken the message before the stop: the next attempt asks first.
    const auto send = cutShort(std::nullopt, MailAction::send(outgoing()), engine.script.send);
    ASSERT_TRUE(send);
    EXPECT_EQ(send->state, State::pending);
    // The one attempt is kept so that the next drain calls wasSent before sending, as it does for
    // a retried send.
    EXPECT_EQ(send->attempts, 1);
    EXPECT_EQ(send->notBefore, clock->now());
}

}  // namespace
}  // namespace corvane
