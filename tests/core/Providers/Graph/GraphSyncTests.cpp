// The Graph engine's mirror against the loopback Graph server: first and later syncs, moves
// between folders, expired delta links, categories and the account problem.
#include "GraphSyncTest.h"

#include <gmock/gmock.h>

namespace corvane {

// Lets GoogleTest print a GraphError by its description. It stands outside the unnamed namespace
// below because GoogleTest finds it by argument-dependent lookup, which does not look in there.
void PrintTo(const GraphError& error, std::ostream* out)
{
    *out << error.description();
}

namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using testing::FakeServer;
using testing::GraphSyncTest;
using ::testing::IsEmpty;

// A test calls seed() itself, before its first sync, because it resets the server to known
// contents. Most of what is checked lies between two sync calls on one engine: what the first
// stored decides how the next goes on.
class GraphSyncMirrorTest : public GraphSyncTest {
protected:
    // Two custom folders whose ids sort first and last, so that a move goes each way.
    void seed()
    {
        const json seeded = server->reset({
            {"folders",
                {{{"displayName", "Early"}, {"id", "AAAA-early"}}, {{"displayName", "Late"}, {"id", "zzzz-late"}}}},
            {"categories", {{{"displayName", "Red category"}}, {{"displayName", "Blue"}}}},
            {"messages",
                {{{"subject", "Hello"}, {"categories", {"Blue"}}}, {{"subject", "Early one"}, {"folder", "Early"}},
                    {{"subject", "Late one"}, {"folder", "Late"}}, {{"subject", "Doomed"}}}},
        });
        ids = seeded.at("messages").get<std::vector<std::string>>();
    }

    // The Graph ids in seeding order: 0 is "Hello" with the Blue category, 1 lies in Early, 2 in
    // Late, and 3 is "Doomed".
    std::vector<std::string> ids;
};

TEST_F(GraphSyncMirrorTest, FirstSyncMirrorsFoldersCategoriesAndMessagesThenFollowsTheDelta)
{
    seed();
    GraphSync sync = engine();
    const SyncResult first = sync.sync({});
    // The count of 4 is the seeded messages alone; folders and categories do not add to it.
    EXPECT_EQ(first, (SyncResult{.full = true, .updated = 4, .deleted = 0}));

    const std::string inbox = server->folderId("inbox");
    EXPECT_EQ(mailbox(inbox).role, MailboxRole::inbox);
    EXPECT_TRUE(mailbox("category:Red category").isLabel);
    EXPECT_FALSE(hasMailbox(server->folderId("outbox")));
    // A category is stored as a label mailbox under a "category:" remote id, so a message sits in
    // its folder and its categories at once. The order here is that of the remote ids.
    EXPECT_THAT(placement(*localId(ids[0])), ElementsAre(inbox, "category:Blue"));
    const std::optional<SyncState> account = Ingestion(store).accountSyncState(accountId);
    ASSERT_TRUE(account);
    EXPECT_TRUE(account->lastFullSyncAt && account->lastSyncAt);
    EXPECT_TRUE(Ingestion(store).mailboxSyncState(mailboxId(inbox))->graphDeltaLink);

    // Identities come from the user: the primary address and its one alias.
    const std::vector<Identity> identities = Ingestion(store).identities(accountId);
    ASSERT_EQ(identities.size(), 2u);
    EXPECT_EQ(identities[0].email, "anna@example.com");
    EXPECT_TRUE(identities[0].isDefault);
    EXPECT_EQ(identities[1].email, "anna.berg@example.com");

    // A move each way, a deletion and a new message. The moved messages keep their local ids
    // and what hangs on them, whichever folder's pass comes first.
    const std::int64_t early = *localId(ids[1]);
    const std::int64_t late = *localId(ids[2]);
    write([&](Connection& db) {
        db.execute("INSERT INTO snooze (message_id, until, created_at) VALUES (?, '2030-01-01 00:00:00.000', "
                   "'2025-01-01 00:00:00.000')",
            early);
    });
    // The moves are opposite, so whichever of the two folders is read first, one message is
    // reported gone from its old folder before it turns up in the new one, and the other turns up
    // first.
    server->control("move-message", {{"id", ids[1]}, {"folder", "Late"}});
    server->control("move-message", {{"id", ids[2]}, {"folder", "Early"}});
    server->control("delete-message", {{"id", ids[3]}});
    const std::string added = server->addMessage({{"subject", "New"}});
    // Drops the first sync's requests, so the loop at the end sees only those of the second.
    server->clearRequests();

    const SyncResult second = sync.sync({});
    EXPECT_FALSE(second.full);
    // Only ids[3] counts as deleted. The two moved messages also left a folder, but they still
    // have one.
    EXPECT_EQ(second.deleted, 1);
    EXPECT_EQ(localId(ids[1]), early);
    EXPECT_EQ(localId(ids[2]), late);
    EXPECT_THAT(placement(early), ElementsAre("zzzz-late"));
    EXPECT_THAT(placement(late), ElementsAre("AAAA-early"));
    EXPECT_EQ(integer("SELECT COUNT(*) FROM snooze WHERE message_id = " + std::to_string(early)), 1);
    EXPECT_FALSE(localId(ids[3]));
    EXPECT_TRUE(localId(added));
    // Every folder went on from its link: no new window.
    for (const std::string& line : requestsTo("/messages/delta")) {
        EXPECT_EQ(line.find("$filter"), std::string::npos) << line;
    }
}

// The message is in the inbox and under Blue. Once the inbox reports it gone, the category link
// alone must not keep it alive, and Blue, which held just this message, counts 0 again.
TEST_F(GraphSyncMirrorTest, ARemovalFromTheOnlyFolderDeletesTheMessageWithItsCategoryLink)
{
    seed();
    GraphSync sync = engine();
    sync.sync({});
    server->control("delete-message", {{"id", ids[0]}});
    EXPECT_EQ(sync.sync({}).deleted, 1);
    EXPECT_FALSE(localId(ids[0]));
    EXPECT_EQ(mailbox("category:Blue").totalCount, 0);
}

TEST_F(GraphSyncMirrorTest, AnExpiredDeltaLinkStartsTheWindowAgainInTheSamePass)
{
    seed();
    GraphSync sync = engine();
    sync.sync({});
    server->control("expire-delta");
    // Added after the links expired, so it can only be stored below if that same sync call
    // recovers from the refused link.
    const std::string added = server->addMessage({{"subject", "After expiry"}});
    server->clearRequests();

    sync.sync({});
    EXPECT_TRUE(localId(added));
    const std::int64_t inbox = mailboxId(server->folderId("inbox"));
    const std::optional<SyncState> state = Ingestion(store).mailboxSyncState(inbox);
    ASSERT_TRUE(state && state->graphDeltaLink);
    // The next pass continues from the new link.
    server->clearRequests();
    sync.sync({});
    for (const FakeServer::Request& request : server->requests()) {
        EXPECT_EQ(request.target.find("%24filter"), std::string::npos) << request.requestLine;
    }
}

// A refused answer, a server failure and a lost connection alike leave the stored categories.
TEST_F(GraphSyncMirrorTest, CategoriesThatCannotBeReadKeepTheirMailboxes)
{
    const std::string path = "/v1.0/me/outlook/masterCategories";
    for (const FakeServer::Fault& fault : {FakeServer::Fault{.status = 403, .pathPrefix = path},
             FakeServer::Fault{.status = 503, .pathPrefix = path}, FakeServer::Fault{.drop = true, .pathPrefix = path}}) {
        SCOPED_TRACE(fault.drop ? 0 : fault.status);
        // The server starts afresh in each round, while the store carries over. The sync before
        // the fault puts the categories in place, so there is something to keep.
        seed();
        GraphSync sync = engine();
        sync.sync({});
        server->inject(fault);
        EXPECT_NO_THROW(sync.sync({}));
        EXPECT_TRUE(hasMailbox("category:Red category"));
        EXPECT_THAT(placement(*localId(ids[0])), ElementsAre(server->folderId("inbox"), "category:Blue"));
    }
}

TEST_F(GraphSyncMirrorTest, ARefusedTokenStoresTheProblemBeforeAnyFolderAndASyncClearsIt)
{
    seed();
    GraphSync sync = engine();
    harness.failTokens(OAuthError::revoked());
    // The inner catch checks the kind and must rethrow: EXPECT_THROW sees only the type, and would
    // fail if the error ended there.
    EXPECT_THROW(
        {
            try {
                sync.sync({});
            } catch (const GraphError& error) {
                EXPECT_EQ(error.kind(), GraphError::Case::unauthorized);
                throw;
            }
        },
        GraphError);
    EXPECT_EQ(Ingestion(store).problem(accountId), AccountProblem::reauthRequired);
    EXPECT_THAT(requestsTo("/delta"), IsEmpty());
    // The refused attempt leaves no sync state, so the next successful sync still counts as the
    // full one.
    EXPECT_FALSE(Ingestion(store).accountSyncState(accountId));

    harness.failTokens(std::nullopt);
    EXPECT_TRUE(sync.sync({}).full);
    EXPECT_EQ(Ingestion(store).problem(accountId), std::nullopt);
}

TEST(GraphIdentitiesTest, ThePrimaryAddressThenEachOtherLowerCaseAlias)
{
    GraphUser user{.displayName = "Anna",
        .mail = "anna@example.com",
        .proxyAddresses = std::vector<std::string>{
            "SMTP:anna@example.com", "smtp:ANNA@example.com", "smtp:berg@example.com", "X500:/o=Org/cn=anna"}};
    const std::vector<Identity> identities = GraphSync::identities(user, "row@example.com", 7);
    ASSERT_EQ(identities.size(), 2u);
    EXPECT_EQ(
        identities[0], (Identity{.accountId = 7, .email = "anna@example.com", .name = "Anna", .isDefault = true}));
    EXPECT_EQ(identities[1], (Identity{.accountId = 7, .email = "berg@example.com", .name = "Anna"}));

    // A work account without mail goes by its principal name; with neither, by the account row.
    EXPECT_EQ(GraphSync::identities(GraphUser{.mail = "", .userPrincipalName = "upn@example.com"}, "row@example.com", 7)
                  .front()
                  .email,
        "upn@example.com");
    EXPECT_EQ(GraphSync::identities(GraphUser{}, "row@example.com", 7).front().email, "row@example.com");
}

}  // namespace
}  // namespace corvane
