// Queued actions and sending through the Gmail engine, against the loopback Gmail server: what
// reaches the server as modify, trash and send requests, and a send whose answer is lost.
#include "Auth/Base64URL.h"
#include "CoreModel/MailboxRole.h"
#include "Database/RecordMapping.h"
#include "Ingestion/Ingestion.h"
#include "MIME/OutgoingMessage.h"
#include "Queue/MailAction.h"
#include "Queue/QueueStore.h"
#include "Storage/Records.h"
#include "Sync/ActionRunner.h"

#include "GmailEngineFixture.h"

#include <gmock/gmock.h>

namespace corvane {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Starts each test with five messages that are already synced and an empty request log, so localId
// can resolve them and the assertions see only what the test itself caused.
class GmailSyncActionsTest : public testing::GmailEngineTest {
protected:
    void SetUp() override
    {
        GmailEngineTest::SetUp();
        ids = seed(
            {message("one", {"INBOX", "UNREAD"}), message("two"), message("three"), message("four"), message("five")});
        gmail = engine();
        // The sync must come after seeding, because it creates the local rows for messages and
        // mailboxes, and before clearRequests, because its own requests would otherwise be
        // counted.
        gmail->sync({});
        server->clearRequests();
    }

    Mailbox mailbox(const std::string& remoteId)
    {
        // Throws if the last sync did not store a mailbox with this remote id, which ends the test
        // there instead of passing on an empty row.
        const std::int64_t id = Ingestion(store).mailboxIdsByRemoteId(accountId).at(remoteId);
        return read([&](Connection& db) { return *fetchByKey<Mailbox>(db, id); });
    }

    // Each modify and trash request as "id: +added -removed" or "id: trash", in order.
    static std::vector<std::string> changes()
    {
        std::vector<std::string> seen;
        const std::string prefix = "/gmail/v1/users/me/messages/";
        for (const auto& request : server->requests()) {
            if (request.method != "POST" || !request.path().starts_with(prefix)) {
                continue;
            }
            const std::string rest = request.path().substr(prefix.size());
            // Cuts at the next slash, so "m1/modify" yields "m1". A path without a further slash
            // is kept whole, so a send request would be listed under "send".
            const std::string id = rest.substr(0, rest.find('/'));
            if (rest.ends_with("/trash")) {
                seen.push_back(id + ": trash");
                continue;
            }
            std::string line = id + ":";
            const json body = request.bodyJson();
            // A request may leave out either list; the empty array default then adds nothing to
            // the line.
            for (const auto& label : body.value("addLabelIds", json::array())) {
                line += " +" + label.get<std::string>();
            }
            for (const auto& label : body.value("removeLabelIds", json::array())) {
                line += " -" + label.get<std::string>();
            }
            seen.push_back(line);
        }
        return seen;
    }

    // The Bcc address is there so that a test can check that it survives into the raw text. The
    // caller picks the message ID, by which the mail is later looked up on the server or in the
    // database.
    MIME::OutgoingMessage outgoing(const std::string& messageId)
    {
        return MIME::OutgoingMessage{.from = {.address = "anna@example.com"},
            .to = {{.address = "bo@example.com"}},
            .bcc = {{.address = "hidden@example.com"}},
            .subject = "Re: one",
            .body = "Thanks",
            .date = clock->now(),
            .messageId = messageId};
    }

    // Remote ids in seeding order, so ids[0] is the message "one", the one seeded as unread in the
    // inbox.
    std::vector<std::string> ids;
    std::unique_ptr<GmailSync> gmail;
};

TEST_F(GmailSyncActionsTest, QueuedActionsArriveAsLabelChangesAndTrash)
{
    const QueueStore queue(store);
    const std::int64_t inbox = *mailbox("INBOX").id;
    const std::int64_t work = *mailbox("Label_1").id;
    queue.enqueue(MailAction::setSeen(true), accountId, localId(ids[0]));
    queue.enqueue(MailAction::setFlagged(true), accountId, localId(ids[1]));
    queue.enqueue(MailAction::archive(inbox), accountId, localId(ids[2]));
    queue.enqueue(MailAction::trash(inbox), accountId, localId(ids[3]));
    queue.enqueue(MailAction::move(inbox, work), accountId, localId(ids[4]));
    queue.enqueue(MailAction::label(work), accountId, localId(ids[1]));

    // One drain must finish the six operations. The comparison covers the whole result, so the
    // fields not named must be at their defaults.
    EXPECT_EQ(ActionRunner::drain(store, accountId, *gmail, clock->now()), (DrainResult{.completed = 6}));

    // Seen means taking UNREAD away, flagged means adding STARRED, and archiving means removing
    // INBOX. Trash has its own endpoint, and a move adds and removes in a single request. Requests
    // follow queue order, and the two for ids[1] are not merged.
    EXPECT_THAT(changes(),
        ::testing::ElementsAre(ids[0] + ": -UNREAD", ids[1] + ": +STARRED", ids[2] + ": -INBOX", ids[3] + ": trash",
            ids[4] + ": +Label_1 -INBOX", ids[1] + ": +Label_1"));
}

TEST_F(GmailSyncActionsTest, MovesChangeLabelsAndNeverSendAllMail)
{
    const Mailbox inbox = mailbox("INBOX");
    const Mailbox work = mailbox("Label_1");
    const Mailbox all = mailbox("ALL");
    ASSERT_EQ(all.role, MailboxRole::archive);
    server->relabel(ids[0], {"Label_1"}, {});

    // Moving to All Mail only takes INBOX away, and moving from it only adds the target; ALL
    // itself is not sent as a label. A move within one mailbox must not remove the label it has
    // just added, and a move without a source has nothing to remove. The last call uses a local id
    // with no row and must neither throw nor send.
    gmail->move(localId(ids[0]), inbox, all, {});
    gmail->move(localId(ids[1]), all, work, {});
    gmail->move(localId(ids[0]), work, work, {});
    gmail->move(localId(ids[2]), std::nullopt, work, {});
    gmail->setSeen(987654, true, {});

    EXPECT_THAT(changes(),
        ::testing::ElementsAre(
            ids[0] + ": -INBOX -INBOX", ids[1] + ": +Label_1", ids[0] + ": +Label_1", ids[2] + ": +Label_1"));
}

TEST_F(GmailSyncActionsTest, ASendWhoseAnswerIsLostIsFoundByItsMessageIdAndNotSentAgain)
{
    const QueueStore queue(store);
    queue.enqueue(MailAction::send(outgoing("<out-1@example.com>")), accountId, std::nullopt);
    // The server carries out the send and then drops the connection, so the mail exists there
    // although the client saw a failure. Dropping before handling would test an ordinary retry
    // instead.
    server->inject({.count = 1,
        .drop = true,
        .afterHandling = true,
        .method = "POST",
        .pathPrefix = "/gmail/v1/users/me/messages/send"});

    // An unclear outcome must leave the operation queued, since removing it could lose the mail.
    const DrainResult first = ActionRunner::drain(store, accountId, *gmail, clock->now());
    EXPECT_TRUE(first.interrupted);
    EXPECT_EQ(first.remaining, 1);

    // Only the test clock moves; drain is handed this time as now, so the retry comes due without
    // real waiting.
    clock->advance(2h);
    EXPECT_EQ(ActionRunner::drain(store, accountId, *gmail, clock->now()).completed, 1);

    EXPECT_EQ(requestsTo("POST", "/messages/send").size(), 1u);
    const auto searches = requestsTo("GET", "/messages");
    ASSERT_FALSE(searches.empty());
    // The search uses the message ID without its angle brackets, and one hit is enough to prove
    // that the mail went out.
    EXPECT_EQ(searches.back().query(), "maxResults=1&q=rfc822msgid:out-1@example.com");
    int sent = 0;
    const json state = server->state();
    for (const auto& stored : state.at("messages")) {
        sent += stored.at("labelIds").dump() == R"(["SENT"])" ? 1 : 0;
    }
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM pending_op"), 0);
}

TEST_F(GmailSyncActionsTest, AReplyGoesInItsThreadWithBccAndItsCopyIsStored)
{
    const std::int64_t parent = localId(ids[0]);

    gmail->send(outgoing("<reply@example.com>"), parent, {});

    const auto sends = requestsTo("POST", "/messages/send");
    ASSERT_EQ(sends.size(), 1u);
    const json body = sends[0].bodyJson();
    // The parent was seeded first, so it is messages[0] in the server's state, and the reply must
    // carry its thread id.
    EXPECT_EQ(body.value("threadId", ""), server->state().at("messages")[0].at("threadId").get<std::string>());
    const std::string raw = *Base64URL::decode(body.at("raw").get<std::string>());
    // Gmail takes the recipients from the raw message, so without this header the hidden recipient
    // would get nothing.
    EXPECT_NE(raw.find("Bcc: hidden@example.com"), std::string::npos);
    // Both rows change during the send itself; no sync runs in between.
    EXPECT_EQ(integer("SELECT is_answered FROM message WHERE id = " + std::to_string(parent)), 1);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM message WHERE message_id_header = '<reply@example.com>'"), 1);
}

TEST_F(GmailSyncActionsTest, ADraftTheServerLostIsCreatedAnew)
{
    // The server does not know "r-gone", so the update fails and a create follows. The returned id
    // is that of the new draft, and a caller must keep it in place of the old one.
    const std::string id = gmail->saveDraft(outgoing("<draft@example.com>"), std::string("r-gone"), std::nullopt, {});

    EXPECT_EQ(requestsTo("PUT", "/drafts/r-gone").size(), 1u);
    EXPECT_EQ(requestsTo("POST", "/drafts").size(), 1u);
    EXPECT_EQ(server->state().at("drafts")[0].at("id"), id);
}

TEST_F(GmailSyncActionsTest, ARefusedActionStoresTheSignInProblem)
{
    // With no token accepted, the server refuses each request. The error must reach the caller and
    // also be stored, as JSON text, hence the quotes in the expected value.
    server->acceptTokens(std::vector<std::string>{});

    EXPECT_THROW(gmail->setFlagged(localId(ids[0]), true, {}), GmailError);

    EXPECT_EQ(problem(), "\"reauth_required\"");
}

}  // namespace
}  // namespace corvane
