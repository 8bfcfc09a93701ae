// Scheduled sends of both kinds: the mode, the merged list, moving, sending now and the records
// of messages a provider holds, each with its follow-up.
#include "Automation/FollowUpStore.h"
#include "Automation/ScheduledSendError.h"
#include "Automation/ScheduledSendStore.h"
#include "AutomationStoreTest.h"
#include "Coding/StoredForms.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using TimePoint = std::chrono::system_clock::time_point;
using Item = ScheduledSend::Item;
using Mode = ScheduledSend::Mode;
using Source = ScheduledSend::Source;

// Checks who holds a message until its send time, the local queue or the provider, and what can
// still be done with it while it waits. Queued sends are rows of the action queue, whereas
// messages the provider already holds are records in the outbox table; the list merges both. A
// message can also have a follow-up, found by its message id, whose send and due times have to
// move along when the send does. The fixture's clock supplies the current time, which the tests
// pass in explicitly, so expected times can be compared exactly.
TEST(ScheduledSendModeTest, ProviderOnlyForMicrosoftWorkAccounts)
{
    const struct {
        AccountKind kind;
        const char* email;
        Mode mode;
    } cases[] = {
        {AccountKind::graph, "me@company.com", Mode::provider},
        {AccountKind::graph, "me@outlook.com", Mode::local},
        {AccountKind::graph, "me@HOTMAIL.co.uk", Mode::local},
        {AccountKind::graph, "me@live.se", Mode::local},
        {AccountKind::graph, "me@livelihood.com", Mode::provider},
        {AccountKind::graph, "", Mode::provider},
        {AccountKind::graph, "odd@outlook.com@company.com", Mode::provider},
        {AccountKind::imap, "me@company.com", Mode::local},
        {AccountKind::gmail, "me@company.com", Mode::local},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.email);
        EXPECT_EQ(ScheduledSend::mode(c.kind, c.email), c.mode);
    }
}

// Holds one account of each mode: the IMAP account waits locally, the graph account with a company
// domain lets the provider wait.
class ScheduledSendStoreTest : public testing::AutomationStoreTest {
protected:
    void SetUp() override
    {
        account = addAccount(AccountKind::imap, "me@example.com");
        work = addAccount(AccountKind::graph, "me@company.com");
    }

    // Builds a message with one recipient in each of To, Cc and Bcc, so that a list which drops
    // one of them is noticed. The provider flag is left at its default unless asked for.
    MIME::OutgoingMessage message(const std::string& id, std::optional<TimePoint> at, bool provider = false)
    {
        MIME::OutgoingMessage outgoing;
        outgoing.messageId = id;
        outgoing.subject = "Subject " + id;
        outgoing.to = {EmailAddress{.address = "to@example.org"}};
        outgoing.cc = {EmailAddress{.address = "cc@example.org"}};
        outgoing.bcc = {EmailAddress{.name = "B", .address = "bcc@example.org"}};
        outgoing.scheduledAt = at;
        if (provider) {
            outgoing.providerScheduled = true;
        }
        return outgoing;
    }

    // A queued send as the compose core leaves it, with a three-day follow-up from its send time.
    std::int64_t queue(std::int64_t accountId, const MIME::OutgoingMessage& outgoing, State state = State::pending)
    {
        // A provider send leaves the queue after ten seconds, because the provider does the
        // waiting; a local one stays until its send time. A message without a time gets no lower
        // limit.
        const std::optional<TimePoint> notBefore
            = outgoing.providerScheduled ? std::optional(clock->now() + 10s) : outgoing.scheduledAt;
        // The row starts with two attempts and the error "boom", so later checks can tell whether
        // an operation keeps or clears them.
        const std::int64_t id = addRawRow(accountId,
            QueueStore::encode(
                QueuePayload{.action = MailAction::send(outgoing, 42), .state = state, .notBefore = notBefore}),
            2, "boom");
        // The follow-up counts from the send time, or from now if there is none. Three days are
        // 259,200 seconds, the 72h added in the checks below.
        write([&](Connection& db) {
            FollowUpStore::insertFollowUp(
                db, accountId, outgoing, outgoing.scheduledAt.value_or(clock->now()), 3 * 86'400, clock->now());
        });
        return id;
    }

    // Searches the follow-ups of all accounts by message id and returns nullopt if there is none,
    // which is how a removed follow-up shows.
    std::optional<FollowUp::Reminder> reminderOf(const std::string& messageId)
    {
        for (const FollowUp::Reminder& r : FollowUpStore(store).followUps(std::nullopt)) {
            if (r.messageIdHeader == messageId) {
                return r;
            }
        }
        return std::nullopt;
    }

    ScheduledSendStore scheduled{store};
    std::int64_t account = 0, work = 0;
};

TEST_F(ScheduledSendStoreTest, TheListMergesQueuedAndProviderHeldByTime)
{
    const TimePoint now = clock->now();
    // The rows are added out of time order on purpose, so the expected order can come only from
    // sorting.
    const std::int64_t later = queue(account, message("<a@x>", now + 2h));
    const std::int64_t failed = queue(account, message("<b@x>", now + 1h), State::failed);
    const std::int64_t provider = queue(work, message("<c@x>", now + 1h, true), State::running);
    // Has no send time, so it is an ordinary send and must not be listed or counted.
    queue(account, message("<undo@x>", std::nullopt));
    const std::int64_t overdue = queue(account, message("<d@x>", now - 1min));
    // A payload that cannot be decoded must be passed over without hiding the other rows.
    addRawRow(account, "{not json");
    scheduled.recordProviderScheduled(work, message("<e@x>", now + 1h, true), "remote-e", now);
    // Its time equals now, so the provider is taken to have sent it and it drops out of the list.
    // The queued send that is a minute overdue stays, since it is still waiting in the queue.
    scheduled.recordProviderScheduled(work, message("<f@x>", now, true), "remote-f", now);

    const std::vector<Item> items = scheduled.scheduledSends(now);
    std::vector<Source> sources;
    for (const Item& item : items) {
        sources.push_back(item.source);
    }
    const std::int64_t held = integer("SELECT id FROM outbox WHERE remote_ref = 'remote-e'");
    // Three entries share now + 1h. The two queued ones keep the order in which they were added,
    // and the provider-held one follows them.
    EXPECT_EQ(sources,
        (std::vector<Source>{Source::queued(overdue), Source::queued(failed), Source::queued(provider),
            Source::providerHeld(held), Source::queued(later)}));
    EXPECT_TRUE(items[1].failed);
    EXPECT_FALSE(items[2].failed);
    EXPECT_EQ(items[2].mode, Mode::provider);
    EXPECT_EQ(items[0].mode, Mode::local);
    const std::vector<EmailAddress> recipients{EmailAddress{.address = "to@example.org"},
        EmailAddress{.address = "cc@example.org"}, EmailAddress{.name = "B", .address = "bcc@example.org"}};
    EXPECT_EQ(
        items[3], (Item{Source::providerHeld(held), work, "Subject <e@x>", recipients, now + 1h, Mode::provider}));
    // The count follows the same rules as the list, so it must be 5 here as well; a change to one
    // of them has to be made in the other.
    EXPECT_EQ(read([&](Connection& db) { return ScheduledSendStore::scheduledCount(db, now); }), 5);

    // A broken summary still lists the message, without subject and recipients.
    sql("UPDATE outbox SET summary_json = 'nope' WHERE id = " + std::to_string(held));
    EXPECT_EQ(
        scheduled.scheduledSends(now)[3], (Item{Source::providerHeld(held), work, "", {}, now + 1h, Mode::provider}));
}

TEST_F(ScheduledSendStoreTest, ReschedulingMovesTheSendAndItsFollowUp)
{
    const TimePoint now = clock->now();
    const std::int64_t local = queue(account, message("<a@x>", now + 1h), State::failed);
    const std::int64_t provider = queue(work, message("<p@x>", now + 1h, true));

    // The new time must lie after now; a time equal to now is already refused, and the row can
    // still be moved afterwards.
    EXPECT_THROW(scheduled.reschedule(local, now, now), ScheduledSendError);
    scheduled.reschedule(local, now + 5h, now);
    const QueuedAction moved = *entry(local);
    EXPECT_EQ(moved.state, State::pending);
    EXPECT_EQ(moved.notBefore, now + 5h);
    // Moving a failed send makes it pending again but keeps its attempts and last error, unlike
    // sending it now, which clears both.
    EXPECT_EQ(moved.attempts, 2);
    EXPECT_EQ(moved.lastError, "boom");
    const auto& send = std::get<MailAction::Send>(moved.action.value);
    EXPECT_EQ(send.message.scheduledAt, now + 5h);
    // The payload is encoded anew with the new time, so the reference to the answered message must
    // survive the rewrite.
    EXPECT_EQ(send.replyingTo, 42);
    EXPECT_EQ(reminderOf("<a@x>")->sentAt, now + 5h);
    // The three-day span is kept and only its start moves: the reminder is now due 77 hours from
    // now instead of 73.
    EXPECT_EQ(reminderOf("<a@x>")->dueAt, now + 5h + 72h);

    // The provider holds it from now on, until the new time.
    scheduled.reschedule(provider, now + 3h, now);
    EXPECT_EQ(entry(provider)->notBefore, now);
    EXPECT_EQ(std::get<MailAction::Send>(entry(provider)->action.value).message.providerScheduled, true);
    // The follow-up counts from the new send time, not from the handover to the provider: 3h +
    // 72h.
    EXPECT_EQ(reminderOf("<p@x>")->dueAt, now + 3h + 72h);
}

TEST_F(ScheduledSendStoreTest, SendingNowMakesAnOrdinarySendAndTheFollowUpCountsFromNow)
{
    const TimePoint now = clock->now();
    const std::int64_t id = queue(account, message("<a@x>", now + 1h), State::failed);
    // Separates the moment of sending from the moment of queueing, so a follow-up that used the
    // old clock value would fail the checks below.
    clock->advance(1min);
    scheduled.sendScheduledNow(id, clock->now());
    const QueuedAction sent = *entry(id);
    EXPECT_EQ(sent.state, State::pending);
    EXPECT_EQ(sent.notBefore, std::nullopt);
    // Starts over as a fresh send: the two attempts and the error from the scheduled phase are
    // gone, and so is the lower time limit.
    EXPECT_EQ(sent.attempts, 0);
    EXPECT_EQ(sent.lastError, std::nullopt);
    EXPECT_EQ(std::get<MailAction::Send>(sent.action.value).message.scheduledAt, std::nullopt);
    // Without scheduledAt the row no longer counts as scheduled, although it is still in the
    // queue.
    EXPECT_TRUE(scheduled.scheduledSends(clock->now()).empty());
    EXPECT_EQ(reminderOf("<a@x>")->sentAt, clock->now());
    EXPECT_EQ(reminderOf("<a@x>")->dueAt, clock->now() + 72h);
}

TEST_F(ScheduledSendStoreTest, RowsThatCanNoLongerChangeAreRefusedUntouched)
{
    const TimePoint now = clock->now();
    const std::int64_t running = queue(account, message("<r@x>", now + 1h), State::running);
    // Pending and decodable, but without a send time there is nothing to move. It is therefore
    // tried with reschedule alone, outside the loop.
    const std::int64_t unscheduled = queue(account, message("<u@x>", std::nullopt));
    const std::int64_t notSend = addRow(account, std::nullopt, MailAction::setSeen(true));
    const std::int64_t broken = addRawRow(account, "{");
    // Taken before the refused calls and compared afterwards, so a call that throws after writing
    // part of a row is noticed as well.
    const auto before = rows();
    for (const std::int64_t id : {running, notSend, broken, std::int64_t{9999}}) {
        SCOPED_TRACE(id);
        EXPECT_THROW(scheduled.sendScheduledNow(id, now), ScheduledSendError);
        EXPECT_THROW(scheduled.reschedule(id, now + 1h, now), ScheduledSendError);
    }
    EXPECT_THROW(scheduled.reschedule(unscheduled, now + 1h, now), ScheduledSendError);
    EXPECT_EQ(rows(), before);
}

TEST_F(ScheduledSendStoreTest, ProviderHeldRecordsAreFoundPurgedAndRemoved)
{
    const TimePoint now = clock->now();
    // Recorded as if 26 hours ago for a send 25 hours ago, so it is more than a day past its time
    // once a record is added at the present time.
    scheduled.recordProviderScheduled(work, message("<old@x>", now - 25h, true), "old", now - 26h);
    scheduled.recordProviderScheduled(work, message("<none@x>", std::nullopt, true), "none", now);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM outbox"), 1);
    // Far older than the record above, but without the provider flag. It shows that the purge goes
    // by that flag as well as by age.
    sql("INSERT INTO outbox (account_id, mime_blob, send_at, created_at) VALUES (1, 'x', '2000-01-01', '2000-01-01')");

    const MIME::OutgoingMessage kept = message("<kept@x>", now + 1h, true);
    const MIME::OutgoingMessage back = message("<back@x>", now + 1h, true);
    for (const auto* outgoing : {&kept, &back}) {
        // Recording a message does not depend on a follow-up, so one is added here for each,
        // giving the two outcomes of a removal something to act on.
        write([&](Connection& db) { FollowUpStore::insertFollowUp(db, work, *outgoing, now + 1h, 86'400, now); });
        scheduled.recordProviderScheduled(work, *outgoing, "ref" + outgoing->messageId, now);
    }
    // Purged a day after its time; the row that is not provider-held stays.
    EXPECT_EQ(integer("SELECT COUNT(*) FROM outbox WHERE remote_ref = 'old'"), 0);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM outbox WHERE provider_scheduled = 0"), 1);

    const std::int64_t keptId = integer("SELECT id FROM outbox WHERE remote_ref = 'ref<kept@x>'");
    const std::int64_t backId = integer("SELECT id FROM outbox WHERE remote_ref = 'ref<back@x>'");
    const std::int64_t plainId = integer("SELECT id FROM outbox WHERE provider_scheduled = 0");
    EXPECT_EQ(scheduled.providerScheduledRef(keptId), std::pair(work, std::string("ref<kept@x>")));
    // A row that exists but is not provider-held gives the same answer as a missing one, so a
    // caller cannot get a reference for it.
    EXPECT_EQ(scheduled.providerScheduledRef(plainId), std::nullopt);
    EXPECT_EQ(scheduled.providerScheduledRef(9999), std::nullopt);

    // It went out before the cancel reached the provider: an answer is still awaited.
    scheduled.removeProviderScheduled(keptId, ScheduledSendStore::Outcome::alreadySent);
    EXPECT_TRUE(reminderOf("<kept@x>"));
    scheduled.removeProviderScheduled(backId, ScheduledSendStore::Outcome::withdrawn);
    // A withdrawn message was never sent, so no answer can come and its follow-up goes with the
    // record.
    EXPECT_FALSE(reminderOf("<back@x>"));
    EXPECT_TRUE(scheduled.scheduledSends(now).empty());
    // Removing an unknown record is not an error.
    scheduled.removeProviderScheduled(9999, ScheduledSendStore::Outcome::withdrawn);
}

TEST_F(ScheduledSendStoreTest, ModeOfAStoredAccount)
{
    EXPECT_EQ(scheduled.scheduledSendMode(work), Mode::provider);
    EXPECT_EQ(scheduled.scheduledSendMode(account), Mode::local);
    // An account that is not stored falls back to local, the mode that needs nothing from a
    // provider.
    EXPECT_EQ(scheduled.scheduledSendMode(9999), Mode::local);
}

}  // namespace
}  // namespace corvane
