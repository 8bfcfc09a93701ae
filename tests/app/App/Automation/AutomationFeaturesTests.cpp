// The wake loop on the manual clock, snoozing, follow-up actions and scheduled sends from the
// application model: what reaches the store, the notices, the selection and the revision.
#include "App/AppModel.h"
#include "Automation/FollowUpStore.h"
#include "Automation/ScheduledSendStore.h"
#include "Automation/SnoozeError.h"
#include "Automation/SnoozeStore.h"
#include "Compose/DraftStore.h"
#include "Compose/SendStore.h"
#include "FakeEngine.h"
#include "QtEventLoop.h"
#include "Queue/QueueStore.h"
#include "StartedModel.h"
#include "Storage/MessageStore.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace corvane::testing {
namespace {

using namespace std::chrono_literals;

// Runs the application model against a store and a clock that moves when a test moves it. A test
// writes rows straight to the store or calls a part of the model, then pumps the event loop until
// a notice, a pass of the wake loop or a stored change appears. Elapsed time comes from advance(),
// while the millisecond limits are real time in which queued work gets its turn. SetUp has to run
// the model before accounts are added, and a notice has to be cleared before the next one is
// awaited.
class AutomationFeaturesTest : public StartedModel {
protected:
    void SetUp() override
    {
        // The factory answers for graph accounts alone, so for other kinds it supplies no engine.
        // It captures this and reads the engine member when called, not when the model starts.
        startModel(
            {.buildEngine = [this](const ProviderEngines::Request& request) -> std::shared_ptr<AccountSyncEngine> {
                if (request.account.kind != AccountKind::graph) {
                    return nullptr;
                }
                // One fake serves every graph account, so it takes on the id of the account it was
                // last built for.
                engine->setAccountId(*request.account.id);
                return engine;
            }});
        account = addAccount("me@example.com");
        inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
        // Stored rows have to settle before the first pass is awaited, so that the counts the
        // tests read as a baseline start from a loop that has already run.
        settle();
        // The loop started with the services and sleeps its longest: nothing is pending.
        EXPECT_TRUE(processEventsUntil([&] { return model->wakeLoop().passes() >= 1; }));
    }

    bool passesReach(std::int64_t count)
    {
        // The comparison is "at least", so an extra pass satisfies it too. A test that cares about
        // the exact number compares passes() afterwards.
        return processEventsUntil([&] { return model->wakeLoop().passes() >= count; });
    }

    // Moves the clock and lets the loop's timer and pass run.
    void advance(std::chrono::system_clock::duration step)
    {
        // The clock has to move first: the pumping that follows is what lets the loop notice the
        // new time.
        clock->advance(step);
        // The condition is false on purpose, so the call runs for its whole 100 ms and its result
        // says nothing.
        processEventsUntil([] { return false; }, 100ms);
    }

    // A notice already on show ends the wait at once, which is why tests set it to nullopt between
    // two steps. When the wait runs out the result is empty, and the caller's ASSERT stops the
    // test.
    std::optional<Notice> waitForNotice()
    {
        processEventsUntil([&] { return model->notices().notice().has_value(); });
        return model->notices().notice();
    }

    // Expects an id that is in the store, since the lookup's result is dereferenced without a
    // check.
    bool isSeen(std::int64_t id) { return MessageStore(*store).message(id)->isSeen; }

    // Created with the fixture, before SetUp hands it to the factory, so a test can script answers
    // and count calls on the very object the model uses.
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    // Zero until SetUp has stored the rows.
    std::int64_t account = 0, inbox = 0;
};

// Follows one snooze of five seconds through its whole life: set, still asleep after four, back
// after five.
TEST_F(AutomationFeaturesTest, ASnoozeRestartsTheLoopAndTheMessageReturnsUnreadAtItsTime)
{
    // Both messages start as seen, so that becoming unread at the end is a real change.
    const std::int64_t first = addMessage(account, inbox, [](Message& m) { m.isSeen = true; });
    const std::int64_t second = addMessage(account, inbox, [](Message& m) { m.isSeen = true; });
    settle();
    show({first, second});
    // With the first of two shown messages selected, snoozing it must leave the selection on the
    // one that remains.
    model->list().setSelectedMessageIds({first});
    // Read before the snooze, because the restart it causes may finish its pass before the notice
    // is seen.
    const std::int64_t passes = model->wakeLoop().passes();

    model->snoozing().snooze({first}, clock->now() + 5s);
    const auto notice = waitForNotice();
    ASSERT_TRUE(notice);
    // The clock has not moved since the snooze, so the same sum gives the same wake time.
    EXPECT_EQ(notice->text, qtTrId("snooze.done ").arg(Snoozing::wakeTimeText(clock->now() + 5s)));
    EXPECT_EQ(notice->style, Notice::Style::success);
    EXPECT_EQ(model->list().selectedMessageIds(), std::set<std::int64_t>{second});
    // The restart's first pass runs at once.
    EXPECT_TRUE(passesReach(passes + 1));
    EXPECT_TRUE(passesReach(passes + 1));
    settle();
    EXPECT_EQ(model->sidebar().snoozedCount(), 1);

    // Four of the five seconds: the message has to stay snoozed. The next second reaches the wake
    // time exactly, and that is enough.
    advance(4s);
    EXPECT_EQ(SnoozeStore(*store).snoozedCount(), 1);
    advance(1s);
    ASSERT_TRUE(processEventsUntil([&] { return !isSeen(first); }));
    EXPECT_EQ(SnoozeStore(*store).snoozedCount(), 0);
    // The return is also queued for the account as one action that marks the message unread, not
    // just changed in the local row.
    const auto queued = QueueStore(*store).queuedActions(account);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].action, MailAction::setSeen(false));
    EXPECT_EQ(queued[0].messageId, first);
}

TEST_F(AutomationFeaturesTest, TheLoopSleepsAtMostAMinuteAndOnlyTheNewestLoopRuns)
{
    std::int64_t passes = model->wakeLoop().passes();
    // One second short of the minute, so the count must stand still; the next second completes it.
    advance(59s);
    EXPECT_EQ(model->wakeLoop().passes(), passes);
    advance(1s);
    EXPECT_TRUE(passesReach(passes + 1));

    // Two restarts leave one loop: one pass each now, then one per minute.
    passes = model->wakeLoop().passes();
    model->wakeLoop().startSnoozeTimer();
    model->wakeLoop().startSnoozeTimer();
    EXPECT_TRUE(passesReach(passes + 1));
    // Gives a second loop time to make its pass before the baseline is read again. Otherwise a
    // late pass would be counted against the minute that follows.
    processEventsUntil([] { return false; }, 300ms);
    passes = model->wakeLoop().passes();
    advance(60s);
    EXPECT_TRUE(passesReach(passes + 1));
    // passesReach returns at the first new pass, so this pause lets a surplus loop show itself
    // before the exact count is checked.
    processEventsUntil([] { return false; }, 100ms);
    EXPECT_EQ(model->wakeLoop().passes(), passes + 1);
}

TEST_F(AutomationFeaturesTest, AFollowUpComingDueRaisesTheRevisionOnce)
{
    MIME::OutgoingMessage outgoing;
    outgoing.messageId = "<sent@example.com>";
    // Written past the model, with a delay of 30 seconds from now, so the sleeping loop has not
    // heard of it.
    store->database()->writer().write(
        [&](Connection& db) { FollowUpStore::insertFollowUp(db, account, outgoing, clock->now(), 30, clock->now()); });
    const std::int64_t passes = model->wakeLoop().passes();
    // The restart makes the loop look at the store again and find the new due time.
    model->wakeLoop().startSnoozeTimer();
    ASSERT_TRUE(passesReach(passes + 1));
    // Taken after that pass, so that the difference below comes from the reminder falling due
    // alone.
    const std::int64_t revision = model->automation().automationRevision();
    advance(30s);
    // Waits for any rise and then compares exactly, so a jump of two would fail.
    ASSERT_TRUE(processEventsUntil([&] { return model->automation().automationRevision() > revision; }));
    EXPECT_EQ(model->automation().automationRevision(), revision + 1);
    EXPECT_EQ(FollowUpStore(*store).followUps(FollowUp::State::due).size(), 1u);
}

TEST_F(AutomationFeaturesTest, SnoozeFailuresSayWhy)
{
    const std::int64_t message = addMessage(account, inbox);
    // A wake time equal to now already counts as past.
    model->snoozing().snooze({message}, clock->now());
    const auto notice = waitForNotice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text, qtTrId("snooze.error.past"));
    EXPECT_EQ(notice->style, Notice::Style::failure);
    // An exception that is not about the chosen time gets the general text, without its own
    // message "disk".
    EXPECT_EQ(
        Snoozing::failureText(std::make_exception_ptr(std::runtime_error("disk"))), qtTrId("snooze.error.failed"));
    // If both ids gave the same text, the checks above could not tell the two failures apart.
    EXPECT_NE(qtTrId("snooze.error.failed"), qtTrId("snooze.error.past"));
}

TEST_F(AutomationFeaturesTest, RemindAgainReportsSuccessOnlyOnceWritten)
{
    MIME::OutgoingMessage outgoing;
    outgoing.messageId = "<sent@example.com>";
    store->database()->writer().write(
        [&](Connection& db) { FollowUpStore::insertFollowUp(db, account, outgoing, clock->now(), 60, clock->now()); });
    // Without a state the list is unfiltered, and this reminder is its one entry.
    const FollowUp::Reminder reminder = FollowUpStore(*store).followUps(std::nullopt).front();

    // Zero days is refused and leaves the reminder usable for the second try.
    model->followUps().remindAgain(reminder, 0);
    auto notice = waitForNotice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text, qtTrId("followup.error.again"));
    EXPECT_EQ(notice->style, Notice::Style::failure);
    // Without this the next wait would return the failure again.
    model->notices().setNotice(std::nullopt);

    const std::int64_t revision = model->automation().automationRevision();
    model->followUps().remindAgain(reminder, 3);
    notice = waitForNotice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text, qtTrId("followup.again.done ").arg(FollowUps::reminderDayText(clock->now() + 72h)));
    EXPECT_EQ(notice->style, Notice::Style::success);
    EXPECT_EQ(model->automation().automationRevision(), revision + 1);
    // Three days are 72 hours from now, not from the old due time of 60 seconds.
    EXPECT_EQ(FollowUpStore(*store).nextFollowUpDue(), clock->now() + 72h);
}

TEST_F(AutomationFeaturesTest, LocalScheduledSendsMoveGoNowAndComeBackToTheDrafts)
{
    // Stores a complete draft and returns its id, which the send and the returned-draft signal are
    // matched against.
    const auto draft = [&] {
        return *DraftStore(*store)
                    .createDraft(Draft{.accountId = account,
                        .fromEmail = "me@example.com",
                        .to = {{std::nullopt, "bo@example.org"}},
                        .subject = "Later"})
                    .id;
    };
    const std::int64_t draftId = draft();
    const std::int64_t opId = SendStore(*store).sendDraft(draftId, 10, clock->now() + 1h, std::nullopt, clock->now());
    // The send was stored directly, so the model is told of it by hand with the same operation,
    // draft and time.
    model->pendingSends().didQueueSend(opId, draftId, "Later", account, 10, clock->now() + 1h);
    const ScheduledSend::Item item = ScheduledSendStore(*store).scheduledSends(clock->now()).front();
    EXPECT_EQ(model->scheduledSends().scheduledSendMode(account), ScheduledSend::Mode::local);

    // A time one second back is refused, and the send stays as it was for the cancel below.
    model->scheduledSends().reschedule(item, clock->now() - 1s);
    auto notice = waitForNotice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text, qtTrId("snooze.error.past"));
    model->notices().setNotice(std::nullopt);

    // Attached before the cancel so that the signal cannot be missed.
    QSignalSpy returned(&model->scheduledSends(), &ScheduledSends::draftReturned);
    model->scheduledSends().cancelScheduled(item);
    ASSERT_TRUE(processEventsUntil([&] { return returned.count() == 1; }));
    EXPECT_EQ(returned.front().front().toLongLong(), draftId);
    EXPECT_TRUE(model->pendingSends().entries().empty());
    EXPECT_EQ(DraftStore(*store).draft(draftId)->state, Draft::State::editing);
    // A cancelled local send reports itself through the signal, not through a notice.
    EXPECT_FALSE(model->notices().notice());

    // Gone now: too late for every change.
    model->scheduledSends().sendScheduledNow(item);
    notice = waitForNotice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text, qtTrId("scheduled.error.tooLate"));
}

TEST_F(AutomationFeaturesTest, ProviderHeldSendsAreCancelledThroughTheEngine)
{
    const std::int64_t work = addAccount("me@company.com", AccountKind::graph);
    settle();
    EXPECT_EQ(model->scheduledSends().scheduledSendMode(work), ScheduledSend::Mode::provider);
    // Stores the provider's record and a follow-up for the same message, the follow-up a day
    // (86,400 seconds) after the planned send, and returns the newest item listed.
    const auto record = [&](const std::string& messageId) {
        MIME::OutgoingMessage outgoing;
        outgoing.messageId = messageId;
        outgoing.scheduledAt = clock->now() + 1h;
        store->database()->writer().write([&](Connection& db) {
            FollowUpStore::insertFollowUp(db, work, outgoing, *outgoing.scheduledAt, 86'400, clock->now());
        });
        ScheduledSendStore(*store).recordProviderScheduled(work, outgoing, "ref" + messageId, clock->now());
        return ScheduledSendStore(*store).scheduledSends(clock->now()).back();
    };
    // Clears the old notice first, so the text returned belongs to this cancel. A wait that runs
    // out gives an empty string, which matches none of the expected texts.
    const auto cancel = [&](const ScheduledSend::Item& item) {
        model->notices().setNotice(std::nullopt);
        model->scheduledSends().cancelScheduled(item);
        const auto notice = waitForNotice();
        return notice ? notice->text : QString();
    };
    // Polls the store, since the notice alone does not show that the record is gone.
    const auto listedBecomes = [&](std::size_t count) {
        return processEventsUntil(
            [&] { return ScheduledSendStore(*store).scheduledSends(clock->now()).size() == count; });
    };
    const auto reminders = [&] { return FollowUpStore(*store).followUps(std::nullopt).size(); };

    // Answers are used up in this order, one per cancel: the call fails, the provider no longer
    // has the send, the provider cancels it.
    engine->script.cancelScheduledSend.thenThrow(std::runtime_error("offline"));
    engine->script.cancelScheduledSend.thenReturn(false);
    engine->script.cancelScheduledSend.thenReturn(true);
    const ScheduledSend::Item sent = record("<sent@x>");
    EXPECT_EQ(cancel(sent), qtTrId("scheduled.error.cancel"));
    // After a failed call the outcome is unknown, so the record stays and the same item can be
    // tried again.
    EXPECT_EQ(ScheduledSendStore(*store).scheduledSends(clock->now()).size(), 1u);
    // It went out meanwhile: the record goes, its follow-up stays.
    EXPECT_EQ(cancel(sent), qtTrId("scheduled.error.alreadySent"));
    EXPECT_TRUE(listedBecomes(0));
    EXPECT_EQ(reminders(), 1u);

    // The new record brings the follow-ups to two. A cancel that succeeds takes its own away,
    // which leaves the one from the mail that went out.
    EXPECT_EQ(cancel(record("<back@x>")), qtTrId("scheduled.cancelledToDrafts"));
    EXPECT_TRUE(listedBecomes(0));
    EXPECT_EQ(reminders(), 1u);
    // Three cancels, three calls: none was repeated or answered without the engine.
    EXPECT_EQ(engine->calls().size(), 3u);
}

}  // namespace
}  // namespace corvane::testing
