// The attachment library's support in the model: the live list, senders, the indexing run over the
// accounts' engines, the preview's state, the jump to a message and the count of bodies never
// downloaded, over a started model on a seeded database.
#include "App/AppModel.h"
#include "App/MailService.h"
#include "Attachments/AttachmentItem.h"
#include "Attachments/AttachmentQuery.h"
#include "Attachments/AttachmentSender.h"
#include "Database/Connection.h"
#include "FakeEngine.h"
#include "Providers/MailServerError.h"
#include "QtEventLoop.h"
#include "StartedModel.h"
#include "Storage/AttachmentStore.h"
#include "Storage/MessageStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

using Part = GmailMapping::AttachmentInfo;

// Drives a started model's attachment library against scripted fake engines and checks the results
// through the library, the message list and the recorded engine calls. Tests seed messages in the
// database, script the engine where one is needed, start the work and turn the event loop until
// the result shows. Engines are made on request, one per account, and kept in a map under a mutex,
// so a script set beforehand is the one the run meets. State the library sets at once is checked
// before events are processed, final state only after waiting.
class AttachmentLibraryTest : public StartedModel {
protected:
    void SetUp() override
    {
        // A request for a known account gets the same engine again, so its script and its list of
        // calls last for the whole test. The lock covers lookup and creation together; two
        // requests at once could otherwise each make an engine and one script would be lost.
        startModel({
            .buildEngine =
                [this](const ProviderEngines::Request& request) {
                    const std::lock_guard lock(enginesMutex);
                    auto& engine = engines[*request.account.id];
                    if (!engine) {
                        engine = std::make_shared<FakeEngine>(*request.account.id);
                    }
                    return engine;
                },
            .attachmentCache = "cache",
        });
        account = addAccount("me@example.org", AccountKind::gmail);
        inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
        settle();
    }

    AttachmentLibrary& library() { return model->attachmentLibrary(); }

    // Indexing the map with an unknown account adds an empty pointer and returns it, so a null
    // result means that no engine was ever built for that account. The indexing test relies on
    // this for the paused account.
    std::shared_ptr<FakeEngine> engineOf(std::int64_t accountId)
    {
        const std::lock_guard lock(enginesMutex);
        return engines[accountId];
    }

    // The account's engine, built before the run asks for it.
    std::shared_ptr<FakeEngine> buildEngine(std::int64_t accountId)
    {
        // This first call only sets off the build and its result is dropped. The loop below asks
        // again until the service hands out an engine, and by then the builder has put it in the
        // map for engineOf to find.
        model->context().mail()->engine(accountId);
        EXPECT_TRUE(processEventsUntil([&] { return model->context().mail()->engine(accountId) != nullptr; }));
        return engineOf(accountId);
    }

    // Matches by prefix, so whatever a call records after the operation's name does not matter.
    // The calls are copied once, which keeps begin and end in the same vector while the engine may
    // still be recording.
    static int callsOf(const FakeEngine& engine, const std::string& operation)
    {
        const std::vector<std::string> calls = engine.calls();
        return static_cast<int>(std::count_if(
            calls.begin(), calls.end(), [&](const std::string& call) { return call.starts_with(operation); }));
    }

    // Runs one indexing pass to its end. The running state must show directly after the start,
    // before any event is handled. After waitForWork the pending events are processed as well,
    // because the final state reaches the library through the event loop; callers can read it as
    // soon as this returns.
    void runIndexing()
    {
        library().indexAttachments();
        EXPECT_EQ(library().indexing(), AttachmentIndexing::running);
        library().waitForWork();
        processPendingEvents();
    }

    // Guards the map below, which both the engine builder and the tests' lookups use.
    std::mutex enginesMutex;
    std::map<std::int64_t, std::shared_ptr<FakeEngine>> engines;
    std::int64_t account = 0;
    std::int64_t inbox = 0;
};

// Of the five ids only the two in state none count: a partly downloaded body is not missing, and
// 999, which belongs to no message here, adds nothing. An empty list of ids gives 0.
TEST_F(AttachmentLibraryTest, MessagesWithoutBodyCountsOnlyBodiesNeverDownloaded)
{
    const auto withState = [&](BodyState state) {
        return addMessage(account, inbox, [&](Message& message) { message.bodyState = state; });
    };
    const std::int64_t none = withState(BodyState::none);
    const std::int64_t partial = withState(BodyState::partial);
    const std::int64_t full = withState(BodyState::full);
    const std::int64_t alsoNone = withState(BodyState::none);
    EXPECT_EQ(answerOf<std::int64_t>([&](auto done) {
        library().messagesWithoutBody({none, partial, full, alsoNone, 999}, nullptr, done);
    }),
        2);
    EXPECT_EQ(answerOf<std::int64_t>([&](auto done) { library().messagesWithoutBody({}, nullptr, done); }), 0);
}

TEST_F(AttachmentLibraryTest, TheLiveListFollowsNewAttachmentsAndCountsMessagesStillWaiting)
{
    const std::int64_t report = addMessage(account, inbox, [](Message& message) { message.subject = "Report"; });
    AttachmentStore(*store).saveAttachmentInfo(
        report, {Part{.partId = "1", .filename = "q3.pdf", .mimeType = "application/pdf"}});
    // The remote id has to be set, since markHasAttachments finds the message by account and
    // remote id. A message marked this way without a stored part list is what the page counts as
    // pending.
    const std::int64_t waiting = addMessage(account, inbox, [](Message& message) { message.remoteId = "waiting"; });
    AttachmentStore(*store).markHasAttachments(account, {"waiting"});

    std::unique_ptr<LiveQuery<AttachmentLibrary::Page>> live = library().library(AttachmentQuery{.limit = 100});
    ASSERT_TRUE(live);
    ASSERT_TRUE(processEventsUntil([&] { return live->value().has_value(); }));
    ASSERT_EQ(live->value()->items.size(), 1u);
    EXPECT_EQ(live->value()->items[0].attachment.filename, "q3.pdf");
    EXPECT_EQ(live->value()->items[0].subject, "Report");
    EXPECT_EQ(live->value()->pending, 1);

    // Nothing asks the live query to refresh: storing the part list alone must move the message
    // from pending to the items, from one item and one pending to two items and none. Both are
    // checked in one condition because they belong to the same page.
    AttachmentStore(*store).saveAttachmentInfo(
        waiting, {Part{.partId = "2", .filename = "photo.jpg", .mimeType = "image/jpeg"}});
    EXPECT_TRUE(processEventsUntil([&] { return live->value()->items.size() == 2 && live->value()->pending == 0; }));

    const std::vector<AttachmentSender> senders
        = answerOf<std::vector<AttachmentSender>>([&](auto done) { library().senders(nullptr, done); });
    // Both messages carry the sender that addMessage gives by default, so they fold into one entry
    // with a count of 2.
    ASSERT_EQ(senders.size(), 1u);
    EXPECT_EQ(senders[0].address, "sender@example.org");
    EXPECT_EQ(senders[0].count, 2);
}

TEST_F(AttachmentLibraryTest, IndexingCallsEachActiveAccountUntilNothingIsLeftAndEndsFailedAfterAnError)
{
    const std::int64_t failing = addAccount("second@example.org", AccountKind::gmail);
    const std::int64_t paused = addAccount("paused@example.org", AccountKind::gmail);
    // The pause is written straight to the database, so the sidebar learns of it through its own
    // observation and the test has to wait for that before it starts the run.
    store->database()->writer().write(
        [&](Connection& db) { db.execute("UPDATE account SET status = 'paused' WHERE id = ?", paused); });
    // The run goes by the sidebar's accounts: they must show the pause, not just the third account.
    ASSERT_TRUE(processEventsUntil([&] {
        const std::vector<AccountTree>& trees = model->sidebar().accountTrees();
        return trees.size() == 3 && std::ranges::any_of(trees, [&](const AccountTree& tree) {
            return tree.account.id == paused && tree.account.status == AccountStatus::paused;
        });
    }));
    // Only the two active accounts get their engines up front. Building one for the paused account
    // here would make the null check further down meaningless.
    const std::shared_ptr<FakeEngine> first = buildEngine(account);
    const std::shared_ptr<FakeEngine> second = buildEngine(failing);
    // 43 messages waiting; each batch settles what it reports.
    std::vector<std::int64_t> waiting;
    for (int index = 0; index < 43; ++index) {
        waiting.push_back(addMessage(account, inbox, [&](Message& m) { m.remoteId = "w" + std::to_string(index); }));
        AttachmentStore(*store).markHasAttachments(account, {"w" + std::to_string(index)});
    }
    // The batches add up to the waiting messages, 20 + 20 + 3 = 43, and the last answer of 0 tells
    // the run that nothing is left. That makes four calls.
    for (const std::int64_t handled : {20, 20, 3, 0}) {
        // The batch size is captured by value because the script runs long after this loop has
        // moved on. The waiting list is captured by reference, which holds since runIndexing
        // returns only after the run's work is over.
        first->script.indexAttachments.then([this, handled, &waiting] {
            for (std::int64_t settled = 0; settled < handled; ++settled) {
                // An empty part list settles a message too: it records that the parts are known,
                // and the message no longer waits.
                AttachmentStore(*store).saveAttachmentInfo(waiting.back(), {});
                waiting.pop_back();
            }
            return std::int64_t{handled};
        });
    }
    second->script.indexAttachments.then([]() -> std::int64_t { throw MailServerError::other("boom"); });

    runIndexing();
    // The second account's error neither cuts short the first account's four batches nor is tried
    // again within the run. It shows only in the final state, which is failed although one account
    // finished.
    EXPECT_EQ(callsOf(*first, "indexAttachments"), 4);
    EXPECT_EQ(callsOf(*second, "indexAttachments"), 1);
    EXPECT_FALSE(engineOf(paused)) << "a paused account's engine is never asked for";
    EXPECT_EQ(library().indexing(), AttachmentIndexing::failed);

    // Without a failure the next run ends idle.
    runIndexing();
    EXPECT_EQ(library().indexing(), AttachmentIndexing::idle);
}

// A batch count above zero is not enough to keep a run going. If it were, an engine that reports
// progress without storing anything would be called forever.
TEST_F(AttachmentLibraryTest, ARunThatSettlesNothingEnds)
{
    addMessage(account, inbox, [](Message& m) { m.remoteId = "stuck"; });
    AttachmentStore(*store).markHasAttachments(account, {"stuck"});
    const std::shared_ptr<FakeEngine> engine = buildEngine(account);
    // Counts the message as handled every time and never stores its part list.
    engine->script.indexAttachments.byDefault([](std::stop_token) { return std::int64_t{1}; });
    runIndexing();
    EXPECT_EQ(callsOf(*engine, "indexAttachments"), 2);
    EXPECT_EQ(library().indexing(), AttachmentIndexing::idle);
}

TEST_F(AttachmentLibraryTest, AStoppedRunEndsWithTheCallInFlightAndTheNextRunCarriesOn)
{
    const std::shared_ptr<FakeEngine> engine = buildEngine(account);
    engine->script.indexAttachments.then([] { return std::int64_t{20}; });
    // The second batch hangs until its stop token fires. The lambda promises a count but has no
    // return statement, so waitUntilStopped has to leave by throwing.
    engine->script.indexAttachments.then(
        [](std::stop_token stop) -> std::int64_t { FakeEngine::waitUntilStopped(stop); });
    library().indexAttachments();
    // The stop must meet a call in flight. Stopping before the second call has begun would test a
    // different case and make the count below depend on timing.
    ASSERT_TRUE(processEventsUntil([&] { return callsOf(*engine, "indexAttachments") == 2; }));

    library().stopIndexing();
    // The state turns idle with the stop itself, before the hanging call has returned. It is
    // checked again after waitForWork, since the end of the stopped call must not turn it into
    // failed.
    EXPECT_EQ(library().indexing(), AttachmentIndexing::idle);
    library().waitForWork();
    processPendingEvents();
    EXPECT_EQ(callsOf(*engine, "indexAttachments"), 2) << "no batch after the stop";
    EXPECT_EQ(library().indexing(), AttachmentIndexing::idle);

    // A new run starts over from what is still missing and ends on its own.
    for (const std::int64_t handled : {7, 0}) {
        engine->script.indexAttachments.then([handled] { return handled; });
    }
    runIndexing();
    // Two calls from the stopped run plus the batches of 7 and 0 give 4.
    EXPECT_EQ(callsOf(*engine, "indexAttachments"), 4);
    EXPECT_EQ(library().indexing(), AttachmentIndexing::idle);

    // Starting again while a run waits stops that run; only the new run's end is reported.
    engine->script.indexAttachments.then(
        [](std::stop_token stop) -> std::int64_t { FakeEngine::waitUntilStopped(stop); });
    library().indexAttachments();
    ASSERT_TRUE(processEventsUntil([&] { return callsOf(*engine, "indexAttachments") == 5; }));
    // Scripted only once the fifth call has taken the waiting answer, so the error goes to the new
    // run. That run makes the sixth call and ends failed; the stopped run's own end must not
    // replace this state.
    engine->script.indexAttachments.thenThrow(MailServerError::other("boom"));
    runIndexing();
    EXPECT_EQ(callsOf(*engine, "indexAttachments"), 6);
    EXPECT_EQ(library().indexing(), AttachmentIndexing::failed);
    library().stopIndexing();
    EXPECT_EQ(library().indexing(), AttachmentIndexing::failed) << "nothing runs, so nothing is stopped";
}

TEST_F(AttachmentLibraryTest, RevealPrefersTheInboxAndFallsBackToTheUnifiedInbox)
{
    const std::int64_t archive = addMailbox(account, "Archive", MailboxRole::archive);
    // All three messages start in the archive. The statements below then add the inbox to the
    // first and take the last out of its only mailbox, which gives the three cases: two mailboxes,
    // one and none.
    const std::int64_t both = addMessage(account, archive);
    const std::int64_t archived = addMessage(account, archive);
    const std::int64_t nowhere = addMessage(account, archive);
    store->database()->writer().write([&](Connection& db) {
        db.execute("INSERT INTO message_mailbox (message_id, mailbox_id) VALUES (?, ?)", both, inbox);
        db.execute("DELETE FROM message_mailbox WHERE message_id = ?", nowhere);
    });

    // A leftover search and a selection of two messages are set first, so a reveal that failed to
    // clear or replace them would be noticed. The emptied search text serves as the sign that the
    // jump has happened; only then are the selected message and mailbox read.
    const auto reveal = [&](std::int64_t id) {
        model->list().setSearchText(QStringLiteral("old search"));
        model->list().setSelectedMessageIds({both, archived});
        library().reveal(id);
        EXPECT_TRUE(processEventsUntil([&] { return model->list().searchText().isEmpty(); }));
        EXPECT_EQ(model->list().selectedMessageIds(), std::set<std::int64_t>{id});
        return model->list().selection();
    };
    EXPECT_EQ(reveal(both), MailboxSelection::mailbox(inbox));
    EXPECT_EQ(reveal(archived), MailboxSelection::mailbox(archive));
    EXPECT_EQ(reveal(nowhere), MailboxSelection::unifiedInbox());
}

TEST_F(AttachmentLibraryTest, AFailedPreviewMarksItsAttachmentAndTheNextClearsTheMark)
{
    const std::int64_t id = addMessage(account, inbox);
    AttachmentStore(*store).saveAttachmentInfo(id,
        {Part{.partId = "1", .filename = "a.pdf", .mimeType = "application/pdf"},
            Part{.partId = "2", .filename = "b.txt", .mimeType = "text/plain"}});
    std::unique_ptr<LiveQuery<AttachmentLibrary::Page>> live = library().library(AttachmentQuery{.limit = 10});
    ASSERT_TRUE(processEventsUntil([&] { return live->value() && live->value()->items.size() == 2; }));
    // The two items are picked by file name because the test does not depend on the order in which
    // the list gives attachments of the same message.
    const AttachmentItem pdf
        = live->value()->items[0].attachment.filename == "a.pdf" ? live->value()->items[0] : live->value()->items[1];
    const AttachmentItem text
        = live->value()->items[0].attachment.filename == "a.pdf" ? live->value()->items[1] : live->value()->items[0];
    const std::shared_ptr<FakeEngine> engine = buildEngine(account);
    // The answers are used up in order: the first preview gets the error, the second the bytes.
    // Neither attachment has stored data, so both previews have to ask the engine.
    engine->script.fetchAttachment.then([]() -> Bytes { throw MailServerError::other("gone"); });
    engine->script.fetchAttachment.then([] { return toBytes("hello"); });

    library().preview(pdf);
    EXPECT_EQ(library().loading(), pdf.attachment.id);
    // Loading ends after a failure as well as after a success, so this wait fits both previews,
    // and the checks that follow tell the outcomes apart.
    ASSERT_TRUE(processEventsUntil([&] { return !library().loading(); }));
    EXPECT_EQ(library().failed(), pdf.attachment.id);
    EXPECT_FALSE(library().previewFile());

    library().preview(text);
    EXPECT_FALSE(library().failed()) << "a new preview clears the last failure at once";
    ASSERT_TRUE(processEventsUntil([&] { return !library().loading(); }));
    EXPECT_FALSE(library().failed());
    ASSERT_TRUE(library().previewFile());
    EXPECT_TRUE(std::filesystem::exists(*library().previewFile()));
}

}  // namespace
}  // namespace corvane::testing
