// The Graph engine's sending, drafts and provider-held scheduled sends against the loopback
// Graph server: what ends up on the server, and that no failure sends twice or leaves a draft.
#include "Automation/ScheduledSendStore.h"
#include "GraphSyncTest.h"

#include "Coding/Base64.h"
#include "MIME/OutgoingMessage.h"
#include "Queue/QueueStore.h"

#include <gmock/gmock.h>

namespace corvane {
namespace {

using nlohmann::json;
using testing::FakeServer;
using testing::GraphSyncTest;
using ::testing::IsEmpty;
using ::testing::SizeIs;

class GraphSendingTest : public GraphSyncTest {
protected:
    void SetUp() override
    {
        GraphSyncTest::SetUp();
        sync.emplace(accountId, store, api());
        sync->refreshFoldersAndIdentities({});
        server->clearRequests();
    }

    static MIME::OutgoingMessage message(const std::string& subject)
    {
        MIME::OutgoingMessage message;
        message.from = EmailAddress{.name = "Anna", .address = "anna@example.com"};
        message.to = {EmailAddress{.address = "bo@example.org"}};
        message.subject = subject;
        message.body = "Hello Bo";
        message.date = std::chrono::system_clock::now();
        message.messageId = MIME::newMessageId(message.from);
        return message;
    }

    // Queued as the action runner finds it, so the engine can record its draft on the row.
    void enqueue(const MIME::OutgoingMessage& outgoing)
    {
        QueueStore(store).enqueue(MailAction::send(outgoing), accountId, std::nullopt);
    }

    // The server's messages in the folder of that well-known name or id.
    std::vector<json> messagesIn(const std::string& folder) const
    {
        const std::string id = server->folderId(folder);
        std::vector<json> found;
        const json state = server->state();
        for (const json& held : state.at("messages")) {
            if (held.at("parentFolderId") == id) {
                found.push_back(held);
            }
        }
        return found;
    }

    std::optional<GraphSync> sync;
};

TEST_F(GraphSendingTest, AMessageWithFiveMegabytesGoesThroughAnUploadSessionAndItsCopyIntoSent)
{
    MIME::OutgoingMessage outgoing = message("Big one");
    std::string bytes(5 * 1024 * 1024, 'x');
    for (std::size_t i = 0; i < bytes.size(); i += 4093) {
        bytes[i] = static_cast<char>('a' + i % 26);
    }
    outgoing.attachments = {MIME::OutgoingAttachment{
        .filename = "big.bin", .mimeType = "application/octet-stream", .data = toBytes(bytes)}};
    sync->send(outgoing, std::nullopt, {});

    const std::vector<json> sent = messagesIn("sentitems");
    ASSERT_THAT(sent, SizeIs(1));
    EXPECT_EQ(sent[0].at("subject"), "Big one");
    // The default identity sends without a "from" of its own.
    EXPECT_EQ(sent[0].at("from").at("emailAddress").at("address"), "anna@example.com");
    ASSERT_THAT(sent[0].at("attachments"), SizeIs(1));
    EXPECT_EQ(sent[0].at("attachments")[0].at("size"), bytes.size());
    EXPECT_EQ(Base64::decode(sent[0].at("attachments")[0].at("bytesBase64").get<std::string>()), bytes);
    EXPECT_THAT(requestsTo("createUploadSession"), SizeIs(1));
    EXPECT_THAT(messagesIn("drafts"), IsEmpty());
    // The Sent folder's pass brought the copy in.
    EXPECT_TRUE(localId(sent[0].at("id")));
}

TEST_F(GraphSendingTest, AProviderHeldScheduledSendWaitsInTheOutboxUntilCancelled)
{
    MIME::OutgoingMessage outgoing = message("Later");
    const auto sendAt = std::chrono::sys_days(std::chrono::year(2031) / 1 / 2) + std::chrono::hours(8);
    outgoing.scheduledAt = sendAt;
    outgoing.providerScheduled = true;
    sync->send(outgoing, std::nullopt, {});

    const std::vector<json> held = messagesIn("outbox");
    ASSERT_THAT(held, SizeIs(1));
    EXPECT_EQ(held[0].at("deferredSendTime"), "2031-01-02T08:00:00Z");
    EXPECT_THAT(messagesIn("sentitems"), IsEmpty());
    EXPECT_THAT(requestsTo("/delta"), IsEmpty());
    // Recorded for the scheduled list, with the reference its cancel names.
    const auto listed = ScheduledSendStore(store).scheduledSends(store.clock().now());
    ASSERT_THAT(listed, SizeIs(1));
    EXPECT_EQ(listed[0].subject, "Later");
    EXPECT_EQ(listed[0].sendAt, sendAt);
    EXPECT_EQ(ScheduledSendStore(store).providerScheduledRef(listed[0].source.id),
        std::pair(accountId, held[0].at("id").get<std::string>()));

    EXPECT_TRUE(sync->cancelScheduledSend(held[0].at("id"), {}));
    EXPECT_THAT(messagesIn("outbox"), IsEmpty());
    EXPECT_THAT(messagesIn("drafts"), SizeIs(1));
    // Not held any more: nothing to take back.
    EXPECT_FALSE(sync->cancelScheduledSend(held[0].at("id"), {}));
    EXPECT_FALSE(sync->cancelScheduledSend("AAMk-no-such-message", {}));
}

TEST_F(GraphSendingTest, ASendWhoseAnswerWasLostIsKnownAsSentAndNotSentAgain)
{
    const MIME::OutgoingMessage outgoing = message("Once");
    enqueue(outgoing);
    EXPECT_EQ(sync->wasSent(outgoing.messageId, {}), false);

    // Without attachments the send is the only POST under a message: it is carried out, and its
    // connection drops before the answer.
    server->inject(
        FakeServer::Fault{.drop = true, .afterHandling = true, .method = "POST", .pathPrefix = "/v1.0/me/messages/"});
    EXPECT_ANY_THROW(sync->send(outgoing, std::nullopt, {}));
    ASSERT_THAT(messagesIn("sentitems"), SizeIs(1));

    EXPECT_EQ(sync->wasSent(outgoing.messageId, {}), true);
    server->clearRequests();
    sync->send(outgoing, std::nullopt, {});
    EXPECT_THAT(requestsTo("/send"), IsEmpty());
    EXPECT_THAT(messagesIn("sentitems"), SizeIs(1));
    EXPECT_THAT(messagesIn("drafts"), IsEmpty());
}

TEST_F(GraphSendingTest, AFailedSendLeavesNoHalfBuiltDraftBehind)
{
    const MIME::OutgoingMessage outgoing = message("Retried");
    enqueue(outgoing);

    // The content cannot be written: the draft is deleted at once.
    server->inject(FakeServer::Fault{.status = 500, .method = "PATCH"});
    EXPECT_THROW(sync->send(outgoing, std::nullopt, {}), GraphError);
    EXPECT_THAT(messagesIn("drafts"), IsEmpty());
    EXPECT_EQ(QueueStore(store).remoteDraft(accountId, outgoing.messageId), std::nullopt);

    // Now its delete fails too: the draft stays recorded, and the next try deletes it first.
    server->inject(FakeServer::Fault{.status = 500, .method = "PATCH"});
    server->inject(FakeServer::Fault{.status = 500, .method = "POST", .pathPrefix = "/v1.0/me/messages/"});
    EXPECT_THROW(sync->send(outgoing, std::nullopt, {}), GraphError);
    ASSERT_THAT(messagesIn("drafts"), SizeIs(1));
    EXPECT_EQ(sync->wasSent(outgoing.messageId, {}), false);

    sync->send(outgoing, std::nullopt, {});
    EXPECT_THAT(messagesIn("drafts"), IsEmpty());
    EXPECT_THAT(messagesIn("sentitems"), SizeIs(1));
}

TEST_F(GraphSendingTest, AReplyFromAnotherIdentityCarriesItsSenderAndMarksTheOriginalAnswered)
{
    server->addMessage({{"subject", "Question"}, {"from", {{"name", "Bo"}, {"address", "bo@example.org"}}}});
    sync->sync({});
    const std::string originalId = messagesIn("inbox").at(0).at("id");
    const std::int64_t original = *localId(originalId);

    MIME::OutgoingMessage outgoing = message("Re: Question");
    outgoing.from = EmailAddress{.name = "Anna Berg", .address = "anna.berg@example.com"};
    server->clearRequests();
    sync->send(outgoing, original, {});

    EXPECT_THAT(requestsTo("/createReply"), SizeIs(1));
    const std::vector<json> sent = messagesIn("sentitems");
    ASSERT_THAT(sent, SizeIs(1));
    EXPECT_EQ(sent[0].at("from").at("emailAddress").at("address"), "anna.berg@example.com");
    EXPECT_EQ(sent[0].at("subject"), "Re: Question");
    EXPECT_TRUE(MessageStore(store).message(original)->isAnswered);
}

TEST_F(GraphSendingTest, ADraftWhoseOldCopyCannotBeDeletedKeepsItsNewIdAndTheDeleteIsRetried)
{
    const std::string first = sync->saveDraft(message("Draft"), std::nullopt, std::nullopt, {});
    server->inject(FakeServer::Fault{.status = 500, .method = "POST", .pathPrefix = "/v1.0/me/messages/"});
    const std::string second = sync->saveDraft(message("Draft, edited"), first, std::nullopt, {});
    EXPECT_NE(second, first);
    EXPECT_THAT(messagesIn("drafts"), SizeIs(2));

    // The next save deletes the leftover as well as the copy it replaces.
    const std::string third = sync->saveDraft(message("Draft, edited again"), second, std::nullopt, {});
    const std::vector<json> drafts = messagesIn("drafts");
    ASSERT_THAT(drafts, SizeIs(1));
    EXPECT_EQ(drafts[0].at("id"), third);
    // A replaced draft that is gone already is no failure.
    sync->deleteDraft(third, {});
    EXPECT_EQ(sync->saveDraft(message("Fresh"), third, std::nullopt, {}).empty(), false);
}

TEST_F(GraphSendingTest, ASenderThatIsNoIdentityOfTheAccountSendsNothing)
{
    MIME::OutgoingMessage outgoing = message("Spoofed");
    outgoing.from = EmailAddress{.address = "someone@else.example"};
    EXPECT_ANY_THROW(sync->send(outgoing, std::nullopt, {}));
    EXPECT_ANY_THROW(sync->saveDraft(outgoing, std::nullopt, std::nullopt, {}));
    EXPECT_THAT(server->requests(), IsEmpty());
}

}  // namespace
}  // namespace corvane
