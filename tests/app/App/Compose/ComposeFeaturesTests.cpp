// The model's compose features on a seeded database and the manual clock: new drafts, the open
// draft count, and the undo window of queued sends.
#include "App/AppEnvironment.h"
#include "App/AppModel.h"
#include "App/Compose/DraftTexts.h"
#include "App/Translations.h"
#include "Compose/DraftStore.h"
#include "Compose/SendStore.h"
#include "Database/Connection.h"
#include "QtEventLoop.h"
#include "Queue/QueueStore.h"
#include "StartedModel.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

using namespace std::chrono_literals;

// The clock moves only when a test advances it, so the undo windows can be checked to the half
// second without waiting in real time.
class ComposeFeaturesTest : public StartedModel {
protected:
    void SetUp() override
    {
        startModel();
        account = addAccount("asa@example.org");
        inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
        settle();
    }

    std::int64_t draft()
    {
        return *DraftStore(*store)
                    .createDraft(Draft{.accountId = account,
                        .fromEmail = "asa@example.org",
                        .to = {{std::nullopt, "bo@example.org"}},
                        .subject = "Rubrik"})
                    .id;
    }

    // Queued as the compose window queues it, with the same delay for the store and the model.
    std::int64_t queueSend(std::int64_t draftId, double delay)
    {
        // The store writes the queue row and the model then gets its entry under the same id. Both
        // steps are needed: without the second there would be a queued message but nothing to undo
        // in the model.
        const std::int64_t opId = SendStore(*store).sendDraft(draftId, delay, std::nullopt, std::nullopt, clock->now());
        model->pendingSends().didQueueSend(opId, draftId, "Rubrik", account, delay, std::nullopt);
        return opId;
    }

    // Gives the id of the draft that was handed back, or nothing if the undo did not succeed. The
    // outer optional only records that an answer came. A timeout also returns nothing, but has by
    // then failed the test.
    std::optional<std::int64_t> undo(const PendingSend& pending)
    {
        std::optional<std::optional<std::int64_t>> answer;
        model->pendingSends().undoSend(pending, nullptr, [&](std::optional<std::int64_t> id) { answer = id; });
        EXPECT_TRUE(processEventsUntil([&] { return answer.has_value(); }));
        return answer.value_or(std::nullopt);
    }

    // Keeps the model's own order, which the tests compare as well.
    std::vector<std::int64_t> pendingIds() const
    {
        std::vector<std::int64_t> ids;
        for (const PendingSend& entry : model->pendingSends().entries()) {
            ids.push_back(entry.opId);
        }
        return ids;
    }

    // The count is brought up to date asynchronously, so it is awaited rather than read once. The
    // result is false if the number is not reached in time.
    bool countBecomes(std::int64_t count)
    {
        return processEventsUntil([&] { return model->openDrafts().count() == count; });
    }

    Draft::State state(std::int64_t draftId) { return DraftStore(*store).draft(draftId)->state; }

    std::int64_t account = 0;
    std::int64_t inbox = 0;
};

TEST_F(ComposeFeaturesTest, UndoInsideTheWindowGivesTheDraftBack)
{
    const std::int64_t id = draft();
    // The draft was written directly to the store, so the model is asked to count again.
    model->openDrafts().refresh();
    ASSERT_TRUE(countBecomes(1));

    const std::int64_t opId = queueSend(id, 10);
    ASSERT_EQ(model->pendingSends().entries().size(), 1u);
    const PendingSend pending = model->pendingSends().entries().front();
    // The clock has not moved since the send was queued, so the deadline can be compared exactly.
    EXPECT_EQ(pending,
        (PendingSend{.opId = opId,
            .draftId = id,
            .subject = "Rubrik",
            .accountId = account,
            .deadline = clock->now() + 10s,
            .scheduledAt = std::nullopt,
            .mode = ScheduledSendMode::local}));
    // A draft that is being sent no longer counts as open; the undo below brings it back to 1.
    EXPECT_TRUE(countBecomes(0));

    // One second of the ten is left, so the undo is still in time.
    clock->advance(9s);
    EXPECT_EQ(undo(pending), id);
    EXPECT_TRUE(pendingIds().empty());
    EXPECT_EQ(state(id), Draft::State::editing);
    EXPECT_TRUE(QueueStore(*store).queuedActions(std::nullopt).empty());
    EXPECT_TRUE(countBecomes(1));
    EXPECT_FALSE(model->notices().notice());
}

TEST_F(ComposeFeaturesTest, EachEntryEndsHalfASecondAfterItsOwnWindow)
{
    const std::int64_t first = queueSend(draft(), 10);
    const std::int64_t second = queueSend(draft(), 5);
    const std::int64_t thirdDraft = draft();
    queueSend(thirdDraft, 20);
    // The spy is attached after all three sends are queued, so it counts removals only: one undo
    // and two entries that run out make the 3 checked below.
    QSignalSpy changes(&model->pendingSends(), &PendingSends::entriesChanged);

    // Undoing one leaves the others.
    EXPECT_EQ(undo(model->pendingSends().entries().back()), thirdDraft);
    EXPECT_EQ(pendingIds(), (std::vector{first, second}));

    clock->advance(5s);
    processPendingEvents();
    // At 5 s the second window is over, but its entry stays until 5.5 s. Events are processed
    // first so that a removal made too early would show.
    EXPECT_EQ(pendingIds(), (std::vector{first, second}));
    clock->advance(500ms);
    EXPECT_TRUE(processEventsUntil([&] { return pendingIds() == std::vector{first}; }));
    // The clock now stands at 10 s, the end of the first window, and the entry has to last until
    // 10.5 s.
    clock->advance(4500ms);
    processPendingEvents();
    EXPECT_EQ(pendingIds(), std::vector{first});
    clock->advance(500ms);
    EXPECT_TRUE(processEventsUntil([&] { return pendingIds().empty(); }));
    EXPECT_EQ(changes.count(), 3);
    // The rows themselves wait for the queue.
    EXPECT_EQ(QueueStore(*store).queuedActions(std::nullopt).size(), 2u);
}

TEST_F(ComposeFeaturesTest, AnUndoTooLateKeepsTheEntryAndSaysSo)
{
    const std::int64_t id = draft();
    const std::int64_t opId = queueSend(id, 10);
    const PendingSend pending = model->pendingSends().entries().front();
    // The queue took the row: the message is on its way. Its start, which puts the rows a stopped
    // program left running back to pending, has been.
    model->context().mail()->waitForStoreWork();
    // A row marked as running can no longer be withdrawn, which makes the undo late although the
    // clock is still inside the window.
    ASSERT_TRUE(QueueStore(*store).markRunning(opId));

    EXPECT_EQ(undo(pending), std::nullopt);
    EXPECT_EQ(pendingIds(), std::vector{opId});
    EXPECT_EQ(state(id), Draft::State::sending);
    ASSERT_TRUE(model->notices().notice());
    EXPECT_EQ(model->notices().notice()->text, qtTrId("compose.undo.tooLate"));
    EXPECT_EQ(model->notices().notice()->style, Notice::Style::failure);

    // The banner still goes when its time is up.
    clock->advance(10500ms);
    EXPECT_TRUE(processEventsUntil([&] { return pendingIds().empty(); }));
}

TEST_F(ComposeFeaturesTest, AFailedUndoIsNoSuccess)
{
    const std::int64_t id = draft();
    const std::int64_t opId = queueSend(id, 10);
    const PendingSend pending = model->pendingSends().entries().front();
    store->database()->writer().write([](Connection& db) {
        // A temporary trigger belongs to the connection that made it, so it is created on the
        // writer, where the delete will run. The abort makes the removal of the queue row fail.
        db.execute("CREATE TEMP TRIGGER refuse BEFORE DELETE ON pending_op BEGIN SELECT RAISE(ABORT, 'refused'); END");
    });

    EXPECT_EQ(undo(pending), std::nullopt);
    EXPECT_EQ(pendingIds(), std::vector{opId});
    // The draft must not return to editing while its row is still queued, or the message could be
    // sent while it is being rewritten. Both keep their state when the undo fails.
    EXPECT_EQ(state(id), Draft::State::sending);
    EXPECT_EQ(QueueStore(*store).queuedActions(std::nullopt).size(), 1u);
    ASSERT_TRUE(model->notices().notice());
    EXPECT_EQ(model->notices().notice()->text, qtTrId("compose.undo.failed"));
}

TEST_F(ComposeFeaturesTest, ASecondUndoWhileTheFirstRunsDoesNothing)
{
    const std::int64_t id = draft();
    queueSend(id, 10);
    const PendingSend pending = model->pendingSends().entries().front();
    std::vector<std::optional<std::int64_t>> answers;
    model->pendingSends().undoSend(
        pending, nullptr, [&](std::optional<std::int64_t> answer) { answers.push_back(answer); });
    model->pendingSends().undoSend(
        pending, nullptr, [&](std::optional<std::int64_t> answer) { answers.push_back(answer); });
    EXPECT_TRUE(processEventsUntil([&] { return answers.size() == 2; }));
    // The second call is answered first, and with nothing, because the first is still at work. The
    // first then gives the draft back. The extra call is not treated as a failure, so no notice
    // appears.
    EXPECT_EQ(answers, (std::vector<std::optional<std::int64_t>>{std::nullopt, id}));
    EXPECT_FALSE(model->notices().notice());
}

TEST_F(ComposeFeaturesTest, NewDraftsCountAmongTheOpenOnes)
{
    std::optional<std::optional<std::int64_t>> created;
    model->newDraft(
        ComposeKind::newMessage, std::nullopt, nullptr, [&](std::optional<std::int64_t> id) { created = id; });
    ASSERT_TRUE(processEventsUntil([&] { return created.has_value(); }));
    ASSERT_TRUE(*created);
    const Draft stored = *DraftStore(*store).draft(**created);
    // No account was named in the call; the new draft gets the only one there is, together with
    // its address.
    EXPECT_EQ(stored.accountId, account);
    EXPECT_EQ(stored.fromEmail, "asa@example.org");
    EXPECT_TRUE(countBecomes(1));

    // A reply to a message that is gone gives nothing.
    created.reset();
    // The database holds no messages, so this id finds none.
    model->newDraft(ComposeKind::reply, 404, nullptr, [&](std::optional<std::int64_t> id) { created = id; });
    ASSERT_TRUE(processEventsUntil([&] { return created.has_value(); }));
    EXPECT_EQ(*created, std::nullopt);

    const auto folder = model->draftStarter().newDraftDirectory();
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->parent_path(), *model->context().dataDirectory() / "drafts");
    // Each of the two calls gives a folder of its own, so the files of two drafts do not mix.
    EXPECT_NE(model->draftStarter().newDraftDirectory(), folder);
}

TEST(ComposeFeaturesBeforeStart, NothingIsMadeBeforeTheStoreIsReady)
{
    ensureApplication();
    // The model is built but never started, so it has no store. The requests below must therefore
    // answer before they return, and the test checks them without running the event loop.
    AppModel model(AppEnvironment{.clock = std::make_shared<ManualClock>()});
    bool answered = false;
    model.newDraft(ComposeKind::newMessage, std::nullopt, nullptr, [&](std::optional<std::int64_t> id) {
        answered = true;
        EXPECT_EQ(id, std::nullopt);
    });
    EXPECT_TRUE(answered);
    model.openDrafts().refresh();
    std::optional<std::vector<Draft>> listed;
    model.openDrafts().drafts(nullptr, [&](std::vector<Draft> drafts) { listed = std::move(drafts); });
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->empty());
    EXPECT_EQ(model.openDrafts().count(), 0);
    // Nested so that an answer without a draft can be told from no answer at all.
    std::optional<std::optional<std::int64_t>> undone;
    model.pendingSends().undoSend(
        PendingSend{.opId = 1, .draftId = 2}, nullptr, [&](std::optional<std::int64_t> id) { undone = id; });
    ASSERT_TRUE(undone);
    EXPECT_EQ(*undone, std::nullopt);
}

TEST(ComposeTexts, QuoteAndForwardHeadersAreLocalisedWithTheirArguments)
{
    ensureApplication();
    // The expected texts below are English, so the language is fixed here and not taken from the
    // machine.
    Translations::install(*QCoreApplication::instance(), QLocale(QLocale::English));
    const NewDraft::Texts texts = draftTexts();
    const std::string header = texts.quoteHeader(std::chrono::system_clock::now(), "Bo Berg");
    EXPECT_TRUE(header.starts_with("On ") && header.ends_with(", Bo Berg wrote:")) << header;
    // A percent sign left in the header would mean a placeholder that was never filled.
    EXPECT_EQ(header.find("%"), std::string::npos);
    const std::string forward
        = texts.forwardHeader({.from = "Bo <bo@x.se>", .date = {}, .subject = "Offert", .to = "a@b.se, c@d.se"});
    // Only the start and the end are compared, because the date between them is formatted text
    // that the test does not pin down.
    EXPECT_TRUE(forward.starts_with("---------- Forwarded message ----------\nFrom: Bo <bo@x.se>\nDate: ")) << forward;
    EXPECT_TRUE(forward.ends_with("\nSubject: Offert\nTo: a@b.se, c@d.se")) << forward;
}

}  // namespace
}  // namespace corvane::testing
