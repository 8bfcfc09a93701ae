// Label folders of the Gmail engine against the loopback server: a folder's subtree is renamed,
// moved and deleted label by label, then the label list is read again.
#include "Database/RecordMapping.h"
#include "Folders/FolderError.h"
#include "Ingestion/Ingestion.h"
#include "Storage/Records.h"

#include "GmailEngineFixture.h"

#include <gmock/gmock.h>

namespace corvane {
namespace {

using ::testing::ElementsAre;

class GmailSyncLabelsTest : public testing::GmailEngineTest {
protected:
    void SetUp() override
    {
        GmailEngineTest::SetUp();
        // Replaces the server's labels with a three-level tree and "Work2", which begins with the
        // same letters as "Work" but lies outside it. Matching a subtree by bare prefix, without
        // the slash, would wrongly include it. This has to happen before the sync that stores the
        // folders locally.
        server->reset({{"labels",
                           {{{"id", "Label_1"}, {"name", "Work"}}, {{"id", "Label_2"}, {"name", "Work/A"}},
                               {{"id", "Label_3"}, {"name", "Work/A/B"}}, {{"id", "Label_4"}, {"name", "Work2"}}}},
            {"messages", {message("filed", {"Label_3"})}}});
        gmail = engine();
        gmail->sync({});
        server->clearRequests();
    }

    // Reads the row afresh on each call, so after a rename or move the folder carries the path
    // from the latest refresh.
    Mailbox folder(const std::string& remoteId)
    {
        const std::int64_t id = Ingestion(store).mailboxIdsByRemoteId(accountId).at(remoteId);
        return read([&](Connection& db) { return *fetchByKey<Mailbox>(db, id); });
    }

    // Label requests as "METHOD id name", in order; the refresh as "GET labels".
    static std::vector<std::string> labelRequests()
    {
        std::vector<std::string> seen;
        const std::string prefix = "/gmail/v1/users/me/labels";
        for (const auto& request : server->requests()) {
            if (!request.path().starts_with(prefix)) {
                continue;
            }
            // Requests on the collection itself have no id after the prefix, so the refresh reads
            // "GET " with a trailing space and a create has two spaces, as in "POST  Work/New".
            std::string line = request.method + " " + request.path().substr(prefix.size());
            if (!request.body.empty()) {
                line += " " + request.bodyJson().value("name", "");
            }
            seen.push_back(line);
        }
        return seen;
    }

    std::set<std::string> paths() { return strings("SELECT path FROM mailbox WHERE is_label"); }

    std::unique_ptr<GmailSync> gmail;
};

TEST_F(GmailSyncLabelsTest, RenamingAFolderRenamesItsSubtreeTopDownThenRefreshes)
{
    gmail->renameFolder(folder("Label_1"), "Jobs", {});

    // A Gmail label name holds its full path, so renaming the parent alone would leave "Work/A"
    // behind; each descendant needs a request of its own.
    EXPECT_THAT(labelRequests(),
        ElementsAre("PATCH /Label_1 Jobs", "PATCH /Label_2 Jobs/A", "PATCH /Label_3 Jobs/A/B", "GET "));
    EXPECT_EQ(paths(), (std::set<std::string>{"Jobs", "Jobs/A", "Jobs/A/B", "Work2"}));
}

TEST_F(GmailSyncLabelsTest, MovesKeepTheLeafAndAMoveNowhereSendsNothing)
{
    // No target parent means the top level: "Work/A" becomes "A" and takes "Work/A/B" along as
    // "A/B".
    gmail->moveFolder(folder("Label_2"), std::nullopt, {});
    EXPECT_EQ(paths(), (std::set<std::string>{"Work", "A", "A/B", "Work2"}));

    server->clearRequests();
    // After the first move Label_3 is already "A/B" under Label_2, and Label_4 is already called
    // "Work2". Neither call changes a name, so even the refresh is left out.
    gmail->moveFolder(folder("Label_3"), folder("Label_2"), {});
    gmail->renameFolder(folder("Label_4"), "Work2", {});
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(GmailSyncLabelsTest, DeletingAFolderDeletesTheDeepestLabelsFirstAndKeepsTheMail)
{
    gmail->deleteFolder(folder("Label_1"), {});

    EXPECT_THAT(labelRequests(), ElementsAre("DELETE /Label_3", "DELETE /Label_2", "DELETE /Label_1", "GET "));
    EXPECT_EQ(paths(), (std::set<std::string>{"Work2"}));
    // The message carried only Label_3, so it must outlive the loss of its last label.
    EXPECT_EQ(integer("SELECT COUNT(*) FROM message"), 1);
}

TEST_F(GmailSyncLabelsTest, CreatingPutsTheLabelUnderItsParentAndTheRulesRefuseFirst)
{
    // The spaces around the name are trimmed before it is joined to the parent's path.
    gmail->createFolder("  New ", folder("Label_1"), {});
    EXPECT_THAT(labelRequests(), ElementsAre("POST  Work/New", "GET "));
    EXPECT_TRUE(paths().contains("Work/New"));
    EXPECT_EQ(requestsTo("POST", "/labels")[0].bodyJson(),
        (nlohmann::json{
            {"name", "Work/New"}, {"labelListVisibility", "labelShow"}, {"messageListVisibility", "show"}}));

    server->clearRequests();
    // Three refusals made locally: INBOX cannot hold subfolders, a slash in a name would create a
    // second level, and a folder cannot move into its own subtree.
    EXPECT_THROW(gmail->createFolder("Inside", folder("INBOX"), {}), FolderError);
    EXPECT_THROW(gmail->createFolder("a/b", std::nullopt, {}), FolderError);
    EXPECT_THROW(gmail->moveFolder(folder("Label_1"), folder("Label_2"), {}), FolderError);
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(GmailSyncLabelsTest, ARefusalPartWayKeepsWhatChangedAndStoresTheSignInProblem)
{
    // Only the child's request is refused, so the parent's rename goes through first. Two refusals
    // are set up so that a single repeat of the call would fail as well.
    server->inject({.count = 2, .status = 401, .method = "PATCH", .pathPrefix = "/gmail/v1/users/me/labels/Label_2"});

    EXPECT_THROW(gmail->renameFolder(folder("Label_1"), "Jobs", {}), GmailError);

    EXPECT_EQ(problem(), "\"reauth_required\"");
    // The list is not read again: it shows the old names until the next sync.
    EXPECT_TRUE(paths().contains("Work"));
    // Asks the server directly, because the local list still shows the old names and could not
    // prove that the parent was renamed.
    const auto state = server->state();
    bool renamed = false;
    for (const auto& label : state.at("labels")) {
        renamed = renamed || label.at("name") == "Jobs";
    }
    EXPECT_TRUE(renamed);
}

}  // namespace
}  // namespace corvane
