/*
 * Tests the mail service's own work between the views and the store, the queue, the sync
 * coordinator and the engines. The fixture gives it a fake engine, which the builder hands out or
 * withholds by a switch, and helpers that put accounts, messages and failed sends straight into
 * the store. Queue changes run in the background, so a test calls waitForStoreWork() before it
 * reads the queue. Calls that answer later go through await(), which runs the GUI thread's events
 * until the answer is there.
 */
#include "App/MailService.h"
#include "App/MailServiceCore.h"
#include "App/MailServiceServices.h"
#include "CoreModel/PendingOperation.h"
#include "Database/RecordMapping.h"
#include "FakeEngine.h"
#include "FakeNetworkStatus.h"
#include "InMemorySecretStore.h"
#include "Providers/MailServerError.h"
#include "QtEventLoop.h"
#include "Queue/QueueStore.h"
#include "Storage/AccountStore.h"
#include "Storage/MessageStore.h"
#include "Storage/Records.h"
#include "StoreTest.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

using Status = SyncCoordinator::Status;
using SyncStatus = MailService::SyncStatus;

class MailServiceTest : public StoreTest {
protected:
    static void SetUpTestSuite() { ensureApplication(); }

    void SetUp() override
    {
        service = std::make_unique<MailService>(store,
            MailService::Services{.network = std::make_shared<FakeNetworkStatus>(),
                .buildEngine =
                    [this](const ProviderEngines::Request& request) {
                        // Each request is noted, so a test can count how often an engine was
                        // built. With answer false the service gets no engine, as for an account
                        // that cannot have one.
                        requests.push_back(request);
                        return answer ? engine : nullptr;
                    },
                .secrets = secrets,
                .clock = clock});
    }

    std::int64_t addAccount(AccountKind kind, const std::string& email = "Me@Example.com")
    {
        return *AccountStore(store)
                    .save(Account{.kind = kind, .email = email, .color = "teal", .createdAt = clock->now()})
                    .id;
    }

    // Saves a new INBOX for the account along with the message, and takes the remote id from a
    // counter so that no two messages of a test share one.
    std::int64_t addMessage(std::int64_t account, BodyState body = BodyState::none)
    {
        const auto inbox = *AccountStore(store).save(Mailbox(std::nullopt, account, "INBOX", "INBOX")).id;
        return *MessageStore(store)
                    .save(Message{.accountId = account,
                              .remoteId = "r" + std::to_string(++messages),
                              .fromAddr = "x@example.org",
                              .date = clock->now(),
                              .bodyState = body},
                        {inbox}, {})
                    .id;
    }

    // A failed send of the account, as the runner leaves one for the user.
    std::int64_t addFailedSend(std::int64_t account)
    {
        return write([&](Connection& db) {
            // The row is written directly instead of through enqueue(), as it must start out
            // failed, with three attempts behind it.
            PendingOperation row{.accountId = account,
                .op = "send",
                .payload = QueueStore::encode(QueuePayload{
                    .action = MailAction::send(MIME::OutgoingMessage{
                        .from = {.address = "me@example.com"}, .subject = "Hej", .messageId = "<s@example.com>"}),
                    .state = QueuedAction::State::failed}),
                .attempts = 3,
                .createdAt = clock->now()};
            // The insert fills in the row's id, which is why the row is not const.
            insert(db, row);
            return *row.id;
        });
    }

    std::vector<QueuedAction> queued() { return QueueStore(store).queuedActions(std::nullopt); }

    // Runs an asynchronous call of the service and waits for its answer on the GUI thread.
    template <class Value, class Call>
    AsyncResult<Value> await(Call call)
    {
        std::optional<AsyncResult<Value>> result;
        call([&](AsyncResult<Value> answer) { result.emplace(std::move(answer)); });
        EXPECT_TRUE(processEventsUntil([&] { return result.has_value(); }));
        return result ? *result : AsyncResult<Value>::failure(nullptr);
    }

    // Returns nothing because ASSERT_TRUE can be used only in void functions. The error is thrown
    // again to get at its type; the payload is compared too, since the kind alone would not tell
    // this error from others of the same kind.
    static void expectNoEngineError(std::exception_ptr error)
    {
        ASSERT_TRUE(error);
        try {
            std::rethrow_exception(error);
        } catch (const MailServerError& failure) {
            EXPECT_EQ(failure.kind(), MailServerError::Case::other);
            EXPECT_EQ(failure.payload(), "no engine");
        } catch (...) {
            ADD_FAILURE() << "not a MailServerError";
        }
    }

    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    bool answer = true;
    int messages = 0;
    std::vector<ProviderEngines::Request> requests;
    std::unique_ptr<MailService> service;
};

TEST_F(MailServiceTest, CoordinatorStatusesMapOntoTheFourTheViewsKnow)
{
    // The views have no status for a missing sign-in, so that one maps to idle, while a retry
    // counts as failed whatever its time.
    const std::vector<std::pair<Status, SyncStatus>> cases{
        {Status::retrying(clock->now()), SyncStatus::failed},
        {Status::idle(), SyncStatus::idle},
        {Status::syncing(), SyncStatus::syncing},
        {Status::offline(), SyncStatus::offline},
        {Status::needsAuthentication(), SyncStatus::idle},
    };
    for (const auto& [status, expected] : cases) {
        EXPECT_EQ(syncStatusFor(status), expected) << static_cast<int>(status.kind());
    }
}

TEST_F(MailServiceTest, EngineAskedForOnTheGuiThreadIsBuiltInTheBackground)
{
    const auto account = addAccount(AccountKind::gmail);
    QSignalSpy built(service.get(), &MailService::enginesChanged);
    // The first call cannot wait for the build, so it answers null and starts it; enginesChanged
    // tells when to ask again. The second call gets the engine already built, which the single
    // request confirms.
    EXPECT_EQ(service->engine(account), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return built.count() == 1; }));
    EXPECT_EQ(service->engine(account), engine);
    EXPECT_EQ(requests.size(), 1u);
}

TEST_F(MailServiceTest, PerformQueuesForTheMessagesAccountAndIgnoresAMissingMessage)
{
    const auto account = addAccount(AccountKind::imap);
    const auto message = addMessage(account);

    // No message has this id, so there is no account to queue for. Nothing is written, and the
    // coordinator is not even told of the account.
    service->perform(MailAction::setFlagged(true), 4242);
    service->waitForStoreWork();
    EXPECT_TRUE(queued().empty());
    EXPECT_FALSE(service->coordinator().state(account));

    service->perform(MailAction::setFlagged(true), message);
    service->waitForStoreWork();
    const auto actions = queued();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].accountId, account);
    EXPECT_EQ(actions[0].messageId, message);
    EXPECT_EQ(actions[0].action, MailAction::setFlagged(true));
    // The message row is changed together with the queueing, without waiting for a server.
    EXPECT_TRUE(MessageStore(store).message(message)->isFlagged);
    ASSERT_TRUE(service->coordinator().state(account));
    EXPECT_TRUE(service->coordinator().state(account)->queueDue);
}

TEST_F(MailServiceTest, PerformOnListedMessagesQueuesThemWithTheirOriginAndWakesTheirAccounts)
{
    const auto account = addAccount(AccountKind::imap);
    const auto other = addAccount(AccountKind::imap, "other@example.com");
    const auto shownMessage = addMessage(account);
    const auto otherMessage = addMessage(other);
    const auto shown = read([&](Connection& db) { return MessageStore::mailboxIds(db, shownMessage); });
    ASSERT_EQ(shown.size(), 1u);

    // The same rule holds for a list of ids: with no message found, nothing is queued and no
    // account is woken.
    service->perform(MailAction::trash(), {4242}, *shown.begin());
    service->waitForStoreWork();
    EXPECT_TRUE(queued().empty());
    EXPECT_FALSE(service->coordinator().state(account));

    // The other account's message comes first on purpose: the queue must follow the order of the
    // ids, not of the accounts.
    service->perform(MailAction::trash(), {otherMessage, shownMessage}, *shown.begin());
    service->waitForStoreWork();
    const auto actions = queued();
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].messageId, otherMessage);
    EXPECT_EQ(actions[0].action, MailAction::trash());
    EXPECT_EQ(actions[1].messageId, shownMessage);
    // This message lies in the shown mailbox, so its action carries that mailbox as its origin.
    // The other one does not lie there, and its action above has none.
    EXPECT_EQ(actions[1].action, MailAction::trash(*shown.begin()));
    for (const auto woken : {account, other}) {
        ASSERT_TRUE(service->coordinator().state(woken));
        EXPECT_TRUE(service->coordinator().state(woken)->queueDue);
    }
}

TEST_F(MailServiceTest, FailedSendsAreRetriedOrDiscardedAndOtherActionsLeftAlone)
{
    const auto account = addAccount(AccountKind::imap);
    const auto message = addMessage(account);
    // An ordinary pending action goes in first. It must come through both the retry and the
    // discard unchanged.
    QueueStore(store).enqueue(MailAction::setSeen(true), account, message);

    addFailedSend(account);
    service->retryFailedSends();
    service->waitForStoreWork();
    auto actions = queued();
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].state, QueuedAction::State::pending);
    EXPECT_EQ(actions[1].state, QueuedAction::State::pending);
    // The retry also sets the attempts back, here from 3 to 0.
    EXPECT_EQ(actions[1].attempts, 0);

    // Clears away the send that is now pending, so that the second half starts with the ordinary
    // action and one freshly failed send.
    write([](Connection& db) { db.execute("DELETE FROM pending_op WHERE op = 'send'"); });
    addFailedSend(account);
    service->discardFailedSends();
    service->waitForStoreWork();
    actions = queued();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].action, MailAction::setSeen(true));
}

TEST_F(MailServiceTest, AttachmentDataPrefersStoredBytesAndHasANeutralErrorWithoutEngine)
{
    const auto account = addAccount(AccountKind::gmail);
    // Both attachments exist only in memory; what tells them apart is the blob, whose bytes are in
    // the store for the first and absent for the second.
    const Attachment stored{.id = 1, .messageId = 1, .partId = "2", .blob = store.blobs().put(toBytes("stored"))};
    const Attachment remote{.id = 2, .messageId = 1, .partId = "3"};
    const auto fetch = [&](const Attachment& attachment) {
        return await<Bytes>([&](auto done) { service->attachmentData(attachment, account, nullptr, done); });
    };

    // Without an engine the stored bytes must still be returned, while the remote attachment fails
    // with the neutral error.
    answer = false;
    EXPECT_EQ(fetch(stored).value(), toBytes("stored"));
    expectNoEngineError(fetch(remote).error());
    EXPECT_TRUE(engine->calls().empty());

    // A missing engine is not remembered: as soon as the builder has one to give, the same
    // account's fetch succeeds. The one call counted is this fetch, as the stored attachment never
    // reached the engine.
    answer = true;
    engine->script.fetchAttachment.thenReturn(toBytes("fetched"));
    EXPECT_EQ(fetch(remote).value(), toBytes("fetched"));
    EXPECT_EQ(engine->calls().size(), 1u);
}

TEST_F(MailServiceTest, CancelScheduledSendAsksTheEngineOrFailsNeutrallyWithoutOne)
{
    const auto account = addAccount(AccountKind::graph);
    // The same call is made twice, first without an engine and then with one, so the failure must
    // not stick to the account.
    const auto cancel = [&] {
        return await<bool>([&](auto done) { service->cancelScheduledSend(account, "ref-1", nullptr, done); });
    };
    answer = false;
    expectNoEngineError(cancel().error());
    answer = true;
    engine->script.cancelScheduledSend.thenReturn(true);
    EXPECT_TRUE(cancel().value());
}

TEST_F(MailServiceTest, BodyIsFetchedOnlyForAMessageThatNeverHadOne)
{
    const auto account = addAccount(AccountKind::gmail);
    for (const BodyState body : {BodyState::none, BodyState::partial, BodyState::full}) {
        // The engine is shared by all rounds, so its calls are cleared for the count to cover this
        // round alone.
        engine->clearCalls();
        const auto id = addMessage(account, body);
        const Message message = *MessageStore(store).message(id);
        const auto result
            = await<std::monostate>([&](auto done) { service->fetchBodyIfNeeded(message, nullptr, done); });
        EXPECT_TRUE(result.succeeded());
        // A partial body counts as already fetched. All three cases succeed, with or without a
        // call.
        EXPECT_EQ(engine->calls().size(), body == BodyState::none ? 1u : 0u) << static_cast<int>(body);
        write([&](Connection& db) { db.execute("DELETE FROM mailbox"); });  // each message adds its inbox
    }
}

TEST_F(MailServiceTest, AnswerForAReceiverThatIsGoneIsDropped)
{
    const auto account = addAccount(AccountKind::gmail);
    auto receiver = std::make_unique<QObject>();
    bool answered = false;
    service->cancelScheduledSend(account, "ref", receiver.get(), [&](AsyncResult<bool>) { answered = true; });
    // The receiver goes before any events have run here, so its answer cannot have been delivered
    // yet.
    receiver.reset();
    bool later = false;
    // This second call serves as a marker: once its answer is in, the dropped one has had its
    // chance to arrive. It also shows that a null receiver still gets an answer.
    service->cancelScheduledSend(account, "ref", nullptr, [&](AsyncResult<bool>) { later = true; });
    ASSERT_TRUE(processEventsUntil([&] { return later; }));
    EXPECT_FALSE(answered);
}

TEST_F(MailServiceTest, ShutdownWritesQueuedActionsFirstAndThenLetsNothingRun)
{
    const auto account = addAccount(AccountKind::gmail);
    const auto message = addMessage(account);
    service->perform(MailAction::setSeen(true), message);
    // There is no waitForStoreWork() before this: shutdown itself must finish the queued write, or
    // the action would be lost.
    service->shutdown();
    EXPECT_EQ(queued().size(), 1u);

    // The builder would still hand out an engine, but after shutdown the service no longer gives
    // one. The perform below is dropped as well, so the queue stays at one action.
    EXPECT_EQ(service->resolveEngine(account), nullptr);
    service->perform(MailAction::setFlagged(true), message);
    service->waitForStoreWork();
    EXPECT_EQ(queued().size(), 1u);
    // A second shutdown must do no harm.
    service->shutdown();
}

}  // namespace
}  // namespace corvane::testing
