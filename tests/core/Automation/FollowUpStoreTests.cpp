// Follow-up reminders: the check that finds answers or makes reminders due, dismissing, reminding
// again, the next due time and the after-sync hook's step.
#include "Automation/AfterSyncAutomation.h"
#include "Automation/FollowUpStore.h"
#include "AutomationStoreTest.h"
#include "Coding/StoredForms.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using TimePoint = std::chrono::system_clock::time_point;
using ReminderState = FollowUp::State;

constexpr const char* sentId = "<sent-1@example.com>";
// Delays are passed as seconds in a double; this one is the 259'200 s written out in the cases.
constexpr double threeDays = 3 * 86'400;

// Every case starts with one waiting reminder, the stored copy of the message it belongs to, and a
// second own account. Time comes from the fixture's manual clock or is passed to the store
// directly.
class FollowUpStoreTest : public testing::AutomationStoreTest {
protected:
    void SetUp() override
    {
        account = addAccount(AccountKind::imap, "me@example.com");
        other = addAccount(AccountKind::imap, "second@example.net");
        // Stored in mixed case, so that recognising an own address has to ignore case on both
        // sides.
        addIdentity(account, "Alias@Example.com");
        inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
        sentBox = addMailbox(account, "Sent", MailboxRole::sent);
        thread = addThread(account, 0);
        // Sent now, due three days on; a copy of the sent message is stored in Sent.
        sentAt = clock->now();
        reminder = insert(sentId, sentAt, threeDays);
        // The header ties this copy to the reminder, which is how followUp(sentCopy) finds it. It
        // lies in the thread at the time of sending but comes from the account itself, so it must
        // not pass for an answer.
        sentCopy = addMail(account, {sentBox}, [&](Message& m) {
            m.messageIdHeader = sentId;
            m.threadId = thread;
            m.fromAddr = "me@example.com";
            m.isSeen = true;
        });
    }

    // Returns the largest id, which is the new row unless the Message-ID already has a reminder.
    // That one is updated in place, so the result is right only if it is also the latest.
    std::int64_t insert(const std::string& messageId, TimePoint at, double after)
    {
        MIME::OutgoingMessage outgoing;
        outgoing.messageId = messageId;
        outgoing.subject = "Offer";
        outgoing.to = {EmailAddress{.name = "Ann", .address = "ann@example.org"}};
        outgoing.cc = {EmailAddress{.address = "bo@example.org"}};
        // There to be left out: the stored recipients are expected to be Ann and Bo only.
        outgoing.bcc = {EmailAddress{.address = "hidden@example.org"}};
        write([&](Connection& db) { FollowUpStore::insertFollowUp(db, account, outgoing, at, after, clock->now()); });
        return integer("SELECT MAX(id) FROM followup_reminder");
    }

    // Searches the reminders of every state, so that dismissed and replied ones can be examined
    // too. An unknown id records a failure and gives an empty reminder.
    FollowUp::Reminder stored(std::int64_t id)
    {
        for (const FollowUp::Reminder& r : followUps.followUps(std::nullopt)) {
            if (r.id == id) {
                return r;
            }
        }
        ADD_FAILURE() << "no reminder " << id;
        return {};
    }

    // An answer in the inbox, adjusted by the case.
    void answer(const std::function<void(Message&)>& adjust, std::int64_t inAccount = 0)
    {
        addMail(inAccount ? inAccount : account, {inbox}, [&](Message& m) {
            // Set before adjust runs, so a case can replace the sender with an own address.
            m.fromAddr = "ann@example.org";
            adjust(m);
        });
    }

    // One second more than the delay, so the cases do not depend on whether the exact due moment
    // already counts.
    void pastDue() { clock->advance(std::chrono::seconds(static_cast<std::int64_t>(threeDays)) + 1s); }

    FollowUpStore followUps{store};
    std::int64_t account = 0, other = 0, inbox = 0, sentBox = 0, thread = 0, reminder = 0, sentCopy = 0;
    TimePoint sentAt;
};

TEST_F(FollowUpStoreTest, InsertingStoresToAndCcAndElapsedDueTimeAndAgainKeepsSubject)
{
    FollowUp::Reminder r = stored(reminder);
    EXPECT_EQ(
        r, (FollowUp::Reminder{reminder, account, sentId, "Offer", sentAt, sentAt + 259'200s, ReminderState::waiting}));
    EXPECT_EQ(text("SELECT recipients_json FROM followup_reminder"), R"(["ann@example.org","bo@example.org"])");

    // Changes the row so that the second insert shows what it overwrites: the times are renewed
    // and the state returns to waiting, but the subject stays First although the message says
    // Offer.
    sql("UPDATE followup_reminder SET subject = 'First', state = 'due'");
    const TimePoint later = sentAt + 1h;
    // The same id comes back, so the row was updated and no second reminder was added.
    EXPECT_EQ(insert(sentId, later, 86'400), reminder);
    EXPECT_EQ(stored(reminder),
        (FollowUp::Reminder{reminder, account, sentId, "First", later, later + 24h, ReminderState::waiting}));
    EXPECT_EQ(followUps.followUp(sentCopy), stored(reminder));
}

TEST_F(FollowUpStoreTest, WithoutAnAnswerItBecomesDueOnceAndIsPinnedAndCounted)
{
    EXPECT_EQ(followUps.processFollowUps(clock->now()), FollowUp::Run{});
    EXPECT_EQ(followUps.nextFollowUpDue(), sentAt + 259'200s);

    pastDue();
    // The first list of a run holds the reminders that became due, the second those found
    // answered.
    EXPECT_EQ(followUps.processFollowUps(clock->now()), (FollowUp::Run{{reminder}, {}}));
    EXPECT_EQ(stored(reminder).state, ReminderState::due);
    EXPECT_EQ(text("SELECT surfaced_at FROM followup_reminder"), StoredForms::formatDate(clock->now()));
    // Examined again, but surfaced only once.
    EXPECT_EQ(followUps.processFollowUps(clock->now()), FollowUp::Run{});
    // Only waiting reminders have a next due time; one that is already due must not cause another
    // wake-up.
    EXPECT_EQ(followUps.nextFollowUpDue(), std::nullopt);
    EXPECT_EQ(read([](Connection& db) { return FollowUpStore::dueFollowUpCount(db); }), 1);
    // A paused account's due reminder is not counted.
    sql("UPDATE account SET status = 'paused'");
    EXPECT_EQ(read([](Connection& db) { return FollowUpStore::dueFollowUpCount(db); }), 0);
}

TEST_F(FollowUpStoreTest, WhatCountsAsAnAnswer)
{
    // The defaults describe the usual case, a message in the sending account that counts as an
    // answer. The entries that differ spell out both flags.
    struct Case {
        const char* label;
        std::function<void(Message&)> adjust;
        bool inOtherAccount = false;
        bool answers = true;
    };
    // A header naming the sent message counts in whichever account it arrives. Membership of the
    // thread counts from shortly before the send: 30 s early passes, 61 s does not. Mail from an
    // own address is no answer, even when its header names the message.
    const std::vector<Case> cases{
        {"In-Reply-To", [](Message& m) { m.inReplyTo = sentId; }},
        {"In-Reply-To in another account", [](Message& m) { m.inReplyTo = sentId; }, true},
        {"inside a longer References", [](Message& m) { m.references = "<a@x> <sent-1@example.com> <b@y>"; }},
        {"same thread 30 s before the send",
            [this](Message& m) {
                m.threadId = thread;
                m.date = sentAt - 30s;
            }},
        {"same thread 61 s before the send",
            [this](Message& m) {
                m.threadId = thread;
                m.date = sentAt - 61s;
            },
            false, false},
        {"same thread from an identity in other case and spaces",
            [this](Message& m) {
                // Thread and header would both make this an answer, so only the sender, once
                // trimmed and compared without case, can rule it out.
                m.threadId = thread;
                m.fromAddr = "  ALIAS@example.com ";
                m.inReplyTo = sentId;
            },
            false, false},
        {"from another own account",
            [](Message& m) {
                // The address of the second account in other case: all own accounts are excluded
                // as senders, not just the one that sent the message.
                m.fromAddr = "Second@Example.net";
                m.inReplyTo = sentId;
            },
            false, false},
        {"unrelated", [](Message& m) { m.inReplyTo = "<other@example.com>"; }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Leaves the sent copy and puts the reminder back to waiting, so the message added next is
        // the only possible answer. The sent copy stays in every round and so is tested as a
        // non-answer as well.
        sql("DELETE FROM message WHERE id <> " + std::to_string(sentCopy));
        sql("UPDATE followup_reminder SET state = 'waiting', surfaced_at = NULL");
        answer(c.adjust, c.inOtherAccount ? other : 0);
        // One second past due. The clock itself is not advanced, so messages without a date of
        // their own stay dated at the time of sending.
        const TimePoint now = sentAt + 259'201s;
        const FollowUp::Run expected
            = c.answers ? FollowUp::Run{.replied = {reminder}} : FollowUp::Run{.surfaced = {reminder}};
        EXPECT_EQ(followUps.processFollowUps(now), expected);
    }
}

TEST_F(FollowUpStoreTest, AnEarlyAnswerCountsOnlyOnceDueAndADueOneTurnsRepliedLater)
{
    answer([](Message& m) { m.inReplyTo = sentId; });
    // The answer is already stored, but a reminder that is not due is not examined, so nothing is
    // reported yet.
    EXPECT_EQ(followUps.processFollowUps(clock->now()), FollowUp::Run{});
    EXPECT_EQ(stored(reminder).state, ReminderState::waiting);
    pastDue();
    EXPECT_EQ(followUps.processFollowUps(clock->now()), (FollowUp::Run{{}, {reminder}}));

    const std::int64_t second = insert("<sent-2@example.com>", clock->now(), 60);
    clock->advance(2min);
    // Sixty seconds of delay against two minutes passed. The first reminder is already replied and
    // does not appear again.
    EXPECT_EQ(followUps.processFollowUps(clock->now()), (FollowUp::Run{{second}, {}}));
    answer([](Message& m) { m.references = "<sent-2@example.com>"; });
    // A reminder that is due goes on being checked, so a late answer still moves it to replied.
    EXPECT_EQ(followUps.processFollowUps(clock->now()), (FollowUp::Run{{}, {second}}));
    EXPECT_EQ(stored(second).state, ReminderState::replied);
    // Neither is shown any longer.
    EXPECT_EQ(followUps.followUp(sentCopy), std::nullopt);
}

TEST_F(FollowUpStoreTest, DismissRemindAgainAndRemove)
{
    pastDue();
    followUps.processFollowUps(clock->now());
    followUps.dismissFollowUp(reminder);
    EXPECT_EQ(stored(reminder).state, ReminderState::dismissed);
    EXPECT_EQ(followUps.followUps(ReminderState::due), std::vector<FollowUp::Reminder>{});

    // NaN is tried separately because each ordered comparison with it is false: a test for a delay
    // of zero or less would let it through. The state checked afterwards shows that a refused
    // delay writes nothing.
    for (const double refused : {0.0, -86'400.0, std::nan("")}) {
        EXPECT_THROW(followUps.remindAgain(reminder, refused, clock->now()), FollowUpError);
    }
    EXPECT_EQ(stored(reminder).state, ReminderState::dismissed);
    followUps.remindAgain(reminder, 2 * 86'400, clock->now());
    EXPECT_EQ(stored(reminder).state, ReminderState::waiting);
    // The new delay counts from the time passed in, not from the send or the old due time.
    EXPECT_EQ(stored(reminder).dueAt, clock->now() + 48h);
    // Cleared along with the state, so the reminder can surface a second time.
    EXPECT_EQ(text("SELECT surfaced_at FROM followup_reminder"), std::nullopt);
    EXPECT_EQ(followUps.nextFollowUpDue(), clock->now() + 48h);

    // A reminder without a Message-ID is answered by nothing.
    const std::int64_t blank = insert("", clock->now(), 60);
    answer([](Message& m) { m.references = "<x@y>"; });
    clock->advance(2min);
    // Only the blank one is due after two minutes; the other was put off by 48 hours.
    EXPECT_EQ(followUps.processFollowUps(clock->now()).surfaced, std::vector<std::int64_t>{blank});

    followUps.cancelFollowUp(reminder);
    followUps.cancelFollowUp(blank);
    // An id without a reminder is ignored, not an error.
    followUps.cancelFollowUp(9999);
    EXPECT_TRUE(followUps.followUps(std::nullopt).empty());
}

TEST_F(FollowUpStoreTest, WithdrawingRemovesOnlyAWaitingReminderAndMovingKeepsTheDelay)
{
    // Both times move by five hours, so the three days between them are kept.
    write([&](Connection& db) { FollowUpStore::moveFollowUp(db, account, sentId, sentAt + 5h); });
    EXPECT_EQ(stored(reminder).sentAt, sentAt + 5h);
    EXPECT_EQ(stored(reminder).dueAt, sentAt + 5h + 259'200s);

    sql("UPDATE followup_reminder SET state = 'due'");
    // The reminder is due at this point and must survive; the same call removes it once it is
    // waiting again.
    write([&](Connection& db) { FollowUpStore::removeFollowUp(db, account, sentId); });
    EXPECT_EQ(followUps.followUps(std::nullopt).size(), 1u);
    sql("UPDATE followup_reminder SET state = 'waiting'");
    write([&](Connection& db) { FollowUpStore::removeFollowUp(db, account, sentId); });
    EXPECT_TRUE(followUps.followUps(std::nullopt).empty());
}

TEST_F(FollowUpStoreTest, TheAfterSyncHookChecksEveryAccountsReminders)
{
    pastDue();
    // The run is for the second account while the reminder belongs to the first, so this step must
    // not be limited to the account that was synced.
    AfterSyncAutomation(store).run(other);
    EXPECT_EQ(stored(reminder).state, ReminderState::due);
}

}  // namespace
}  // namespace corvane
