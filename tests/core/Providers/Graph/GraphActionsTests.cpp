// The Graph engine's message actions, body and attachment fetches, and folder management
// against the loopback Graph server.
#include "GraphSyncTest.h"

#include "Folders/FolderError.h"
#include "Storage/AttachmentStore.h"

#include <gmock/gmock.h>

namespace corvane {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using testing::FakeServer;
using testing::GraphSyncTest;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Each test starts from three seeded messages that have already been synced once, so the store and
// the server agree before the first action. The tests drive the engine through sync, then look
// either at the server's copy or at the local rows, depending on which side the action has to
// change.
class GraphActionsTest : public GraphSyncTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the seeding below already uses the inherited server.
        GraphSyncTest::SetUp();
        const json seeded = server->reset({
            {"folders", {{{"displayName", "Projects"}}}},
            {"categories", {{{"displayName", "Red"}}}},
            {"messages",
                {{{"subject", "Plain"}},
                    {{"subject", "Newsletter"},
                        {"body", {{"contentType", "HTML"}, {"content", "<p>Hi <b>there</b></p>"}}},
                        {"headers",
                            {{{"name", "list-unsubscribe"}, {"value", "<mailto:off@example.com>"}},
                                {{"name", "X-Other"}, {"value", "1"}}}},
                        {"attachments",
                            {{{"name", "logo.png"}, {"contentType", "image/png"}, {"bytes", "PNGDATA"},
                                 {"contentId", "<logo@x> "}, {"isInline", true}},
                                {{"name", "report.pdf"}, {"bytes", "PDFDATA"}}}}},
                    {{"subject", "Tagged"}, {"folder", "Projects"}, {"categories", {"Red"}}}}},
        });
        // The ids come back in seeding order, which the tests rely on: 0 is Plain, 1 the
        // Newsletter with its headers and attachments, 2 the Tagged message in Projects.
        ids = seeded.at("messages").get<std::vector<std::string>>();
        sync.emplace(accountId, store, api());
        sync->sync({});
        // Drops the requests of the first sync, so a test that looks at the log sees only what it
        // caused itself.
        server->clearRequests();
    }

    // Reads the server's copy rather than the local row, so an expectation on it proves that the
    // change reached Graph.
    json held(const std::string& id) const { return server->message(id); }

    std::vector<std::string> ids;
    std::optional<GraphSync> sync;
};

TEST_F(GraphActionsTest, FlagsMovesArchiveAndTrashChangeTheServersMessage)
{
    // The same local id and the same remote id serve for every step below, so the test also relies
    // on a move leaving both unchanged.
    const std::int64_t plain = *localId(ids[0]);
    sync->setSeen(plain, true, {});
    sync->setFlagged(plain, true, {});
    EXPECT_EQ(held(ids[0]).at("isRead"), true);
    EXPECT_EQ(held(ids[0]).at("flag").at("flagStatus"), "flagged");

    sync->move(plain, std::nullopt, mailbox(server->folderId("Projects")), {});
    EXPECT_EQ(held(ids[0]).at("parentFolderId"), server->folderId("Projects"));
    sync->archive(plain, std::nullopt, {});
    EXPECT_EQ(held(ids[0]).at("parentFolderId"), server->folderId("archive"));
    sync->trash(plain, std::nullopt, {});
    EXPECT_EQ(held(ids[0]).at("parentFolderId"), server->folderId("deleteditems"));

    // A category is no folder; a message that is gone locally needs no request.
    server->clearRequests();
    // Caught by hand rather than with EXPECT_THROW because the error's value is compared, not just
    // its type.
    try {
        sync->move(plain, std::nullopt, mailbox("category:Red"), {});
        ADD_FAILURE() << "moved into a category";
    } catch (const GraphError& error) {
        EXPECT_EQ(error, GraphError::forbidden("categoryIsNotFolder"));
    }
    sync->setSeen(999'999, false, {});
    sync->trash(999'999, std::nullopt, {});
    // The log was cleared before the refused move, so this covers that call as well as the two
    // unknown ids: none of the three may send anything.
    EXPECT_THAT(server->requests(), IsEmpty());
}

TEST_F(GraphActionsTest, ALabelAddsTheCategoryByItsName)
{
    sync->addLabel(*localId(ids[0]), mailbox("category:Red"), {});
    // The server gets the bare name Red, without the category: prefix that marks the label's local
    // remote id.
    EXPECT_EQ(held(ids[0]).at("categories"), json({"Red"}));
    EXPECT_THROW(sync->addLabel(*localId(ids[0]), mailbox(server->folderId("Projects")), {}), GraphError);
    // An unknown message is an error here, whereas setSeen and trash return quietly for one.
    EXPECT_THROW(sync->addLabel(999'999, mailbox("category:Red"), {}), GraphError);
}

TEST_F(GraphActionsTest, ABodyFetchStoresTextHTMLAttachmentsAndTheUnsubscribeHeader)
{
    const std::int64_t newsletter = *localId(ids[1]);
    const std::string text = sync->fetchBody(newsletter, {});
    // The HTML body <p>Hi <b>there</b></p> must come back without its tags. Searching for the
    // words leaves surrounding whitespace open.
    EXPECT_NE(text.find("Hi there"), std::string::npos) << text;

    const Message stored = *MessageStore(store).message(newsletter);
    // The server sends the header name in lower case, so the lookup must not depend on the usual
    // capitals.
    EXPECT_EQ(stored.listUnsubscribe, "<mailto:off@example.com>");
    // A header that was not sent is stored as absent, not as an empty string.
    EXPECT_EQ(stored.listUnsubscribePost, std::nullopt);
    const std::vector<Attachment> attachments = read([&](Connection& db) {
        return fetchAll<Attachment>(db, "SELECT * FROM attachment WHERE message_id = ? ORDER BY id", newsletter);
    });
    ASSERT_THAT(attachments, SizeIs(2));
    // Seeded as "<logo@x> ": the angle brackets and the trailing space are both removed.
    EXPECT_EQ(attachments[0].contentId, "logo@x");
    EXPECT_TRUE(attachments[0].isInline);
    EXPECT_EQ(attachments[1].filename, "report.pdf");

    EXPECT_EQ(asStringView(sync->fetchAttachment(attachments[1], {})), "PDFDATA");
    // Read back from the blob store the second time.
    const Attachment saved = read([&](Connection& db) { return *fetchByKey<Attachment>(db, *attachments[1].id); });
    // The row in saved was loaded after the first fetch, while attachments[1] is a copy from
    // before it. With the log cleared here, a second download would show up below.
    server->clearRequests();
    EXPECT_EQ(asStringView(sync->fetchAttachment(saved, {})), "PDFDATA");
    EXPECT_THAT(server->requests(), IsEmpty());

    EXPECT_THROW(sync->fetchBody(999'999, {}), GraphError);
}

TEST_F(GraphActionsTest, IndexingSkipsAMessageThatFailedUntilTheEngineIsBuiltAgain)
{
    // Both marked as having attachments; the newsletter's body fetch fails once.
    write([&](Connection& db) { db.execute("UPDATE message SET has_attachments = 1"); });
    std::string path = "/v1.0/me/messages/";
    // The fault is matched against the path as it is sent, where = is escaped: an id ending in ==
    // ends in %3D%3D here.
    for (const char c : ids[1]) {
        path += c == '=' ? std::string("%3D") : std::string(1, c);
    }
    server->inject(FakeServer::Fault{.status = 500, .pathPrefix = path});
    // The result counts the messages taken up, including the one whose fetch failed, so it is 3
    // and not 2.
    EXPECT_EQ(sync->indexAttachments(10, {}), 3);
    const AttachmentStore attachments(store);
    const auto remaining = attachments.messagesNeedingAttachmentInfo(accountId, 10, {});
    ASSERT_THAT(remaining, SizeIs(1));
    EXPECT_EQ(remaining[0].remoteId, ids[1]);
    // The store still lists the newsletter as needing a fetch, yet nothing is taken up. The engine
    // itself remembers the failure, so a caller that repeats until 0 comes to an end.
    EXPECT_EQ(sync->indexAttachments(10, {}), 0);
}

TEST_F(GraphActionsTest, FoldersAreCreatedRenamedMovedAndDeletedOnTheServer)
{
    const Mailbox inbox = mailbox(server->folderId("inbox"));
    sync->createFolder("  Receipts ", inbox, {});
    // The server chose the new folder's id, so it is looked up by name. Finding Receipts also
    // shows that the spaces around the given name were trimmed.
    const std::string receipts = read([](Connection& db) {
        Statement statement = db.prepare("SELECT remote_id FROM mailbox WHERE name = 'Receipts'");
        return statement.step() ? statement.columnText(0) : std::string();
    });
    // No sync ran in between, so createFolder itself must have stored the new mailbox.
    EXPECT_EQ(mailbox(receipts).path, "Inbox/Receipts");

    sync->renameFolder(mailbox(receipts), "Bills", {});
    EXPECT_EQ(mailbox(receipts).name, "Bills");
    sync->moveFolder(mailbox(receipts), std::nullopt, {});
    // No target parent means the top level, which Graph has to be given by its well-known name.
    // The loop would pass with no move at all, hence the count after it.
    for (const FakeServer::Request& request : server->requests()) {
        if (request.path().ends_with("/move")) {
            EXPECT_EQ(request.bodyJson(), json({{"destinationId", "msgfolderroot"}}));
        }
    }
    EXPECT_THAT(requestsTo("/move"), SizeIs(1));
    EXPECT_EQ(mailbox(receipts).path, "Bills");
    EXPECT_THROW(sync->renameFolder(inbox, "Post", {}), FolderError);

    // The tagged message keeps its category; nothing else held it.
    const Mailbox projects = mailbox(server->folderId("Projects"));
    const std::int64_t tagged = *localId(ids[2]);
    // Projects now holds two messages: the tagged one, which also sits in a category, and the
    // plain one, which has no other place.
    sync->move(*localId(ids[0]), std::nullopt, projects, {});
    sync->sync({});
    const std::int64_t plain = *localId(ids[0]);
    // Graph moves a deleted folder into Deleted Items first; deleted there, it is gone for good.
    sync->deleteFolder(projects, {});
    EXPECT_EQ(mailbox(projects.remoteId).path, "Deleted Items/Projects");
    EXPECT_TRUE(MessageStore(store).message(plain));
    // The mailbox is read again because projects still describes the folder at its old path,
    // before the first delete moved it.
    sync->deleteFolder(mailbox(projects.remoteId), {});
    EXPECT_FALSE(hasMailbox(projects.remoteId));
    // Losing the folder removes only that placement. A message goes from the store once no mailbox
    // holds it, which is the case for the plain one.
    EXPECT_THAT(placement(tagged), ElementsAre("category:Red"));
    EXPECT_FALSE(MessageStore(store).message(plain));
}

}  // namespace
}  // namespace corvane
