// The reader of the main window without widgets, over a started model on a seeded database with a
// scripted engine: following the selection, marking read, downloading bodies, dropping late
// answers, and the attachments it collects.
#include "App/AppModel.h"
#include "App/MailService.h"
#include "App/Reader/ReaderSession.h"
#include "FakeEngine.h"
#include "Providers/MailServerError.h"
#include "QtEventLoop.h"
#include "StartedModel.h"
#include "Database/RecordMapping.h"
#include "Storage/AttachmentStore.h"
#include "Storage/Records.h"
#include "Storage/MessageStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <map>
#include <string>

namespace corvane::testing {
namespace {

class ReaderSessionTest : public StartedModel {
protected:
    void SetUp() override
    {
        startModel({
            .buildEngine = [this](const ProviderEngines::Request&) { return engine; },
            .userDefault =
                [this](const QString& key) {
                    const auto found = defaults.find(key);
                    return found == defaults.end() ? QVariant() : found->second;
                },
        });
        account = addAccount("me@example.org", AccountKind::gmail);
        inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
        settle();
    }

    ReaderSession& reader() { return model->readerSession(); }

    // An unread message whose body is stored unless `bodyState` says otherwise.
    std::int64_t addUnread(BodyState bodyState = BodyState::full, std::optional<std::int64_t> threadId = {})
    {
        return addMessage(account, inbox, [&](Message& message) {
            message.isSeen = false;
            message.bodyState = bodyState;
            message.threadId = threadId;
            if (bodyState != BodyState::none) {
                message.bodyBlob = store->blobs().put(toBytes("Hej " + std::to_string(messages)));
            }
        });
    }

    // Selects the message and waits until the reader shows it.
    void select(std::int64_t id)
    {
        show({id});
        model->list().setSelectedMessageId(id);
        ASSERT_TRUE(processEventsUntil([&] { return reader().detail() && reader().detail()->message.id == id; }));
        drain();
    }

    // Every queued write, observation and answer has arrived.
    void drain()
    {
        for (int round = 0; round < 3; ++round) {
            model->context().mail()->waitForStoreWork();
            model->reader().waitForWork();
            settle();
        }
    }

    bool isSeen(std::int64_t id) { return MessageStore(*store).message(id)->isSeen; }

    int bodyFetches()
    {
        const std::vector<std::string> calls = engine->calls();
        return static_cast<int>(std::count_if(
            calls.begin(), calls.end(), [](const std::string& call) { return call.starts_with("fetchBody"); }));
    }

    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    std::map<QString, QVariant> defaults;
    std::int64_t account = 0;
    std::int64_t inbox = 0;
};

TEST_F(ReaderSessionTest, MarkReadFollowsTheModeOnTheModelClock)
{
    struct Case {
        std::optional<QString> mode;
        bool seenAtOnce;
        bool seenAfterDelay;
    };
    const std::vector<Case> cases{
        {std::nullopt, true, true},
        {"open", true, true},
        {"sometimes", true, true},
        {"manual", false, false},
        {"delay", false, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.mode.value_or("absent").toStdString());
        if (test.mode) {
            defaults["markReadMode"] = *test.mode;
        } else {
            defaults.erase("markReadMode");
        }
        const std::int64_t id = addUnread();
        select(id);
        EXPECT_EQ(isSeen(id), test.seenAtOnce);
        clock->advance(std::chrono::milliseconds(1999));
        drain();
        EXPECT_EQ(isSeen(id), test.seenAtOnce);
        clock->advance(std::chrono::milliseconds(1));
        ASSERT_TRUE(processEventsUntil([&] {
            drain();
            return isSeen(id) == test.seenAfterDelay;
        }));
    }
}

TEST_F(ReaderSessionTest, DelayedMarkNeedsTheMessageStillSelectedAlone)
{
    defaults["markReadMode"] = "delay";
    const std::int64_t first = addUnread();
    const std::int64_t second = addUnread();
    select(first);
    clock->advance(std::chrono::seconds(1));
    select(second);
    clock->advance(std::chrono::seconds(1));
    drain();
    EXPECT_FALSE(isSeen(first)) << "another message was selected when the delay ended";

    // Selected again within its delay: the first delay marks it.
    const std::int64_t third = addUnread();
    select(third);
    clock->advance(std::chrono::seconds(1));
    select(second);
    select(third);
    clock->advance(std::chrono::seconds(1));
    ASSERT_TRUE(processEventsUntil([&] {
        drain();
        return isSeen(third);
    }));
    EXPECT_FALSE(isSeen(first));
}

TEST_F(ReaderSessionTest, TheUsersOwnMarkUnreadStaysWhileShown)
{
    const std::int64_t id = addUnread();
    select(id);
    ASSERT_TRUE(isSeen(id));
    // The user marks it unread while it is shown: no second read mark undoes that.
    model->messageActions().setSeen({MessageSummary{.id = id, .accountId = account, .isSeen = true}}, false);
    drain();
    ASSERT_TRUE(reader().detail());
    EXPECT_FALSE(reader().detail()->message.isSeen);
    EXPECT_FALSE(isSeen(id));

    // Shown read at first, then made unread: the reader leaves it too.
    const std::int64_t read = addMessage(account, inbox, [](Message& message) { message.isSeen = true; });
    select(read);
    model->messageActions().setSeen({MessageSummary{.id = read, .accountId = account, .isSeen = true}}, false);
    drain();
    EXPECT_FALSE(isSeen(read));

    // Selecting it again is a new showing, which marks it.
    select(id);
    EXPECT_TRUE(isSeen(id));
}

TEST_F(ReaderSessionTest, DownloadsOnlyABodyNeverFetchedAndRetriesAfterAFailure)
{
    const std::int64_t fetched = addUnread(BodyState::full);
    const std::int64_t partial = addUnread(BodyState::partial);
    select(fetched);
    select(partial);
    EXPECT_EQ(bodyFetches(), 0);
    EXPECT_EQ(reader().bodyLoad(), BodyLoad::idle);

    engine->script.fetchBody.thenThrow(MailServerError::other("down"));
    const std::int64_t missing = addUnread(BodyState::none);
    select(missing);
    ASSERT_TRUE(processEventsUntil([&] { return reader().bodyLoad() == BodyLoad::failed; }));
    EXPECT_EQ(bodyFetches(), 1);
    EXPECT_FALSE(reader().bodyText());

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    engine->script.fetchBody.then([released] {
        released.wait();
        return std::string("Hej");
    });
    reader().retry();
    EXPECT_EQ(reader().bodyLoad(), BodyLoad::loading);
    release.set_value();
    ASSERT_TRUE(processEventsUntil([&] { return reader().bodyLoad() == BodyLoad::idle; }));
    EXPECT_EQ(bodyFetches(), 2);
}

TEST_F(ReaderSessionTest, AnAnswerForAnEarlierSelectionIsDropped)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    engine->script.fetchBody.then([released]() -> std::string {
        released.wait();
        throw MailServerError::other("late");
    });
    const std::int64_t missing = addUnread(BodyState::none);
    const std::int64_t other = addUnread(BodyState::full);
    select(missing);
    EXPECT_EQ(reader().bodyLoad(), BodyLoad::loading);
    select(other);
    release.set_value();
    engine->script.fetchBody.byDefault([] { return std::string(); });
    model->context().mail()->shutdown();
    drain();
    EXPECT_EQ(reader().bodyLoad(), BodyLoad::idle) << "the failure of the first message reached the second";
    ASSERT_TRUE(reader().detail());
    EXPECT_EQ(reader().detail()->message.id, other);
    ASSERT_TRUE(reader().bodyText());
}

TEST_F(ReaderSessionTest, AMessageDeletedWhileShownGivesTheEmptyState)
{
    const std::int64_t id = addUnread();
    select(id);
    ASSERT_TRUE(reader().detail());
    MessageStore(*store).deleteMessage(id);
    ASSERT_TRUE(processEventsUntil([&] {
        settle();
        return !reader().detail();
    }));

    model->list().setSelectedMessageIds({});
    processPendingEvents();
    EXPECT_FALSE(reader().detail());
}

TEST_F(ReaderSessionTest, CollectsFileAttachmentsAndCountsThoseOfTheThread)
{
    const std::int64_t thread = store->database()->writer().write([&](Connection& db) {
        MailThread row{.accountId = account, .subjectNorm = "hello", .lastDate = clock->now()};
        insert(db, row);
        return *row.id;
    });
    const std::int64_t first = addUnread(BodyState::full, thread);
    const std::int64_t second = addUnread(BodyState::full, thread);
    using Part = GmailMapping::AttachmentInfo;
    AttachmentStore(*store).saveAttachmentInfo(first,
        {Part{.partId = "1", .filename = "photo.png", .mimeType = "image/png", .contentId = "photo@x", .isInline = true},
            Part{.partId = "2", .filename = "report.pdf", .mimeType = "application/pdf"}});
    AttachmentStore(*store).saveAttachmentInfo(second,
        {Part{.partId = "1", .filename = "notes.txt", .mimeType = "text/plain"},
            Part{.partId = "2", .filename = "logo.png", .mimeType = "image/png", .isInline = true}});
    select(first);
    ASSERT_TRUE(processEventsUntil([&] {
        drain();
        return reader().threadIds().size() == 2 && reader().threadAttachmentCount() == 3;
    }));
    ASSERT_EQ(reader().attachments().size(), 1u);
    EXPECT_EQ(reader().attachments()[0].filename, "report.pdf");
    EXPECT_EQ(reader().threadIds(), (std::vector<std::int64_t>{first, second}));
}

}  // namespace
}  // namespace corvane::testing
