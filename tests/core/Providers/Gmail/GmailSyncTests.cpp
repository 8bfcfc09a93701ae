// The Gmail engine's mirror against the loopback Gmail server: the full sync, the history sync,
// the fall-back when the history is gone, and failures part way.
#include "Auth/OAuthError.h"
#include "CoreModel/SyncState.h"
#include "Ingestion/Ingestion.h"
#include "Platform/URLError.h"

#include "GmailEngineFixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

class GmailSyncTest : public testing::GmailEngineTest {
protected:
    std::pair<std::int64_t, std::int64_t> counters(const std::string& remoteId)
    {
        const std::string where = " FROM mailbox WHERE remote_id = '" + remoteId + "'";
        return {integer("SELECT total_count" + where), integer("SELECT unread_count" + where)};
    }

    std::optional<std::string> storedHistoryId()
    {
        const auto state = Ingestion(store).accountSyncState(accountId);
        return state ? state->gmailHistoryId : std::nullopt;
    }

    // Header entries that take a metadata answer well past what the client accepts (the server
    // writes about 65 bytes an entry).
    static constexpr std::size_t overlongPadding = GmailAPI::largestMetadataAnswer / 40;

    // A new message whose metadata answers carry `overlongPadding` extra header entries; its id.
    static std::string addOverlongMessage(const std::string& subject)
    {
        return server
            ->control(
                "add-message", {{"raw", mail(subject)}, {"labelIds", {"INBOX"}}, {"metadataPadding", overlongPadding}})
            .at("id")
            .get<std::string>();
    }
};

TEST_F(GmailSyncTest, FirstSyncMirrorsTheInboxAndLabelsWithTheirCounters)
{
    const auto ids = seed({message("one"), message("two", {"INBOX", "UNREAD"}), message("three", {"Label_1", "UNREAD"}),
        message("junk", {"SPAM"})});
    const std::string historyId = server->state().at("historyId");

    const SyncResult result = engine()->sync({});

    EXPECT_EQ(result, (SyncResult{.full = true, .updated = 3, .deleted = 0}));
    EXPECT_EQ(localRemoteIds(), (std::set<std::string>{ids[0], ids[1], ids[2]}));
    EXPECT_EQ(counters("INBOX"), std::make_pair(std::int64_t{2}, std::int64_t{1}));
    EXPECT_EQ(counters("Label_1"), std::make_pair(std::int64_t{1}, std::int64_t{1}));
    EXPECT_EQ(counters("ALL"), std::make_pair(std::int64_t{3}, std::int64_t{2}));
    EXPECT_EQ(mailboxesOf(ids[2]), (std::set<std::string>{"Label_1", "ALL"}));
    EXPECT_EQ(storedHistoryId(), historyId);
    EXPECT_EQ(strings("SELECT email FROM identity"), std::set<std::string>{"anna@example.com"});
}

TEST_F(GmailSyncTest, FullSyncCollectsTheInboxFirstThenAllMailUpToTheLimit)
{
    // Three archived messages are newer than the two in the inbox.
    const auto ids = seed({message("i1", {"INBOX"}, 1), message("i2", {"INBOX"}, 2), message("a1", {}, 5),
        message("a2", {}, 4), message("a3", {}, 3)});

    engine(3)->sync({});

    std::vector<std::string> lists;
    for (const auto& request : requestsTo("GET", "/messages")) {
        if (request.path().ends_with("/messages")) {
            lists.push_back(request.query());
        }
    }
    EXPECT_THAT(lists, ElementsAre("labelIds=INBOX&maxResults=3", "maxResults=3"));
    EXPECT_THAT(metadataFetches(), UnorderedElementsAre(ids[0], ids[1], ids[2]));
}

TEST_F(GmailSyncTest, AFullInboxLeavesAllMailUnlisted)
{
    const auto ids = seed({message("i1", {"INBOX"}, 1), message("i2", {"INBOX"}, 2), message("i3", {"INBOX"}, 3)});

    engine(2)->sync({});

    EXPECT_EQ(requestsTo("GET", "/messages").size() - metadataFetches().size(), 1u);
    EXPECT_THAT(metadataFetches(), UnorderedElementsAre(ids[2], ids[1]));
}

TEST_F(GmailSyncTest, HistorySyncPicksUpExactlyWhatChanged)
{
    const auto ids = seed({message("keep"), message("gone"), message("moved")});
    const auto gmail = engine();
    gmail->sync({});
    server->clearRequests();

    const std::string added = server->addMessage(mail("new"));
    const std::string shortLived = server->addMessage(mail("brief"));
    server->deleteMessage(shortLived);
    server->deleteMessage(ids[1]);
    server->relabel(ids[2], {"Label_1"}, {"INBOX"});
    const std::string historyId = server->state().at("historyId");

    const SyncResult result = gmail->sync({});

    EXPECT_EQ(result, (SyncResult{.full = false, .updated = 2, .deleted = 2}));
    EXPECT_THAT(metadataFetches(), UnorderedElementsAre(added, ids[2]));
    EXPECT_EQ(localRemoteIds(), (std::set<std::string>{ids[0], ids[2], added}));
    EXPECT_EQ(mailboxesOf(ids[2]), (std::set<std::string>{"Label_1", "ALL"}));
    EXPECT_EQ(storedHistoryId(), historyId);
    EXPECT_TRUE(requestsTo("GET", "/profile").empty());
}

TEST_F(GmailSyncTest, LostHistoryFallsBackToAFullSyncThatAlsoRemovesDeletedMail)
{
    // More mail than a full sync lists: what the new listing misses is checked one by one.
    const auto ids = seed({message("old", {"Label_1"}, 1), message("listed", {"INBOX"}, 2), message("kept", {}, 3)});
    const auto gmail = engine(2);
    gmail->sync({});
    ASSERT_EQ(localRemoteIds().size(), 2u);
    const auto local = server->addMessage(mail("later", 9));
    gmail->sync({});
    ASSERT_EQ(localRemoteIds().size(), 3u);

    server->deleteMessage(ids[1]);
    server->deleteMessage(local);
    server->expireHistory();
    const std::string historyId = server->state().at("historyId");

    const SyncResult result = gmail->sync({});

    EXPECT_TRUE(result.full);
    EXPECT_EQ(result.deleted, 2);
    EXPECT_EQ(localRemoteIds(), (std::set<std::string>{ids[0], ids[2]}));
    EXPECT_EQ(storedHistoryId(), historyId);
}

// After the history expired on a large mirror, the full sync re-reads as many local messages as
// its listing took, the newest it did not list, instead of every message the store holds.
TEST_F(GmailSyncTest, TheReReadAfterLostHistoryIsBoundedByTheListing)
{
    std::vector<nlohmann::json> messages;
    for (int day = 1; day <= 8; ++day) {
        messages.push_back(message("d" + std::to_string(day), {"INBOX"}, day));
    }
    const auto ids = seed(messages);
    engine(8)->sync({});
    ASSERT_EQ(localRemoteIds().size(), 8u);
    server->deleteMessage(ids[5]);
    server->deleteMessage(ids[1]);
    server->expireHistory();
    server->clearRequests();

    const SyncResult result = engine(2)->sync({});

    // Listed: days 8 and 7; re-read: days 6 (gone) and 5; days 4 to 1 are left alone.
    EXPECT_TRUE(result.full);
    EXPECT_THAT(metadataFetches(), UnorderedElementsAre(ids[7], ids[6], ids[5], ids[4]));
    EXPECT_EQ(result.deleted, 1);
    EXPECT_EQ(localRemoteIds().count(ids[5]), 0u);
    EXPECT_EQ(localRemoteIds().count(ids[1]), 1u);
}

TEST_F(GmailSyncTest, AFailedChunkKeepsEarlierChunksAndTheHistoryIdForTheNextSync)
{
    std::vector<nlohmann::json> messages;
    for (int index = 0; index < 120; ++index) {
        messages.push_back(message("m" + std::to_string(index)));
    }
    // Equal dates list newest id first, so the first seeded ids make up the third chunk.
    const auto ids = seed(messages);
    const auto gmail = engine();
    server->inject({.count = 1, .status = 503, .method = "GET", .pathPrefix = "/gmail/v1/users/me/messages/" + ids[5]});

    EXPECT_THROW(gmail->sync({}), GmailError);
    EXPECT_EQ(localRemoteIds().size(), 100u);
    EXPECT_EQ(localRemoteIds().count(ids[5]), 0u);
    EXPECT_EQ(storedHistoryId(), std::nullopt);

    EXPECT_EQ(gmail->sync({}), (SyncResult{.full = true, .updated = 120, .deleted = 0}));
    EXPECT_EQ(localRemoteIds().size(), 120u);
}

// An answer too long to take would come back at every pass: it costs only its own message, which
// is neither stored nor deleted, and every pass completes and moves its history id on.
TEST_F(GmailSyncTest, AMessageWhoseAnswerIsTooLongIsSkippedAndThePassCompletes)
{
    nlohmann::json overlong = message("overlong");
    overlong["metadataPadding"] = overlongPadding;
    const auto ids = seed({message("one"), overlong, message("two")});
    const auto gmail = engine();
    ::unsetenv("JOURNAL_STREAM");
    ::testing::internal::CaptureStderr();

    const SyncResult first = gmail->sync({});

    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(first, (SyncResult{.full = true, .updated = 2, .deleted = 0}));
    EXPECT_EQ(localRemoteIds(), (std::set<std::string>{ids[0], ids[2]}));
    EXPECT_EQ(storedHistoryId(), server->state().at("historyId"));
    EXPECT_EQ(std::ranges::count(metadataFetches(), ids[1]), 1);
    EXPECT_THAT(log, HasSubstr("Hoppade över meddelandet " + ids[1] + " i " + Log::accountText(accountId)));

    const std::string skipped = addOverlongMessage("later overlong");
    const std::string added = server->addMessage(mail("three"));
    const SyncResult second = gmail->sync({});

    EXPECT_EQ(second, (SyncResult{.full = false, .updated = 1, .deleted = 0}));
    EXPECT_EQ(localRemoteIds(), (std::set<std::string>{ids[0], ids[2], added}));
    EXPECT_EQ(storedHistoryId(), server->state().at("historyId"));

    // A stored message whose answer is now too long keeps its copy as it was.
    server->control("settings", {{"metadataPadding", overlongPadding}});
    server->relabel(ids[0], {"Label_1"}, {});
    const SyncResult third = gmail->sync({});

    EXPECT_EQ(third, (SyncResult{.full = false, .updated = 0, .deleted = 0}));
    EXPECT_EQ(localRemoteIds().count(ids[0]), 1u);
    EXPECT_EQ(mailboxesOf(ids[0]), (std::set<std::string>{"INBOX", "ALL"}));
    EXPECT_EQ(storedHistoryId(), server->state().at("historyId"));
    EXPECT_EQ(localRemoteIds().count(skipped), 0u);
}

// A lost connection is a transport failure, not an answer: it still fails the pass that also
// skips a too-long answer, and the history id stays for the next pass to repeat the range.
TEST_F(GmailSyncTest, ALostConnectionStillFailsThePass)
{
    seed({message("one")});
    const auto gmail = engine();
    gmail->sync({});
    const std::optional<std::string> before = storedHistoryId();
    addOverlongMessage("overlong");
    const std::string lost = server->addMessage(mail("lost"));
    server->inject({.drop = true, .method = "GET", .pathPrefix = "/gmail/v1/users/me/messages/" + lost});

    try {
        gmail->sync({});
        ADD_FAILURE() << "the pass went through";
    } catch (const OAuthError& error) {
        EXPECT_EQ(error, OAuthError::network(std::to_string(static_cast<int>(URLError::Code::networkConnectionLost))));
    }
    EXPECT_EQ(storedHistoryId(), before);
    EXPECT_EQ(localRemoteIds().count(lost), 0u);

    EXPECT_EQ(gmail->sync({}), (SyncResult{.full = false, .updated = 1, .deleted = 0}));
    EXPECT_EQ(localRemoteIds().count(lost), 1u);
    EXPECT_EQ(storedHistoryId(), server->state().at("historyId"));
}

TEST_F(GmailSyncTest, RefusedTokensStoreTheSignInProblemAndASuccessfulSyncClearsIt)
{
    seed({message("one")});
    const auto gmail = engine();
    server->acceptTokens(std::vector<std::string>{});

    try {
        gmail->sync({});
        ADD_FAILURE() << "the sync went through";
    } catch (const GmailError& error) {
        EXPECT_EQ(error, GmailError::unauthorized());
    }
    EXPECT_EQ(problem(), "\"reauth_required\"");
    EXPECT_EQ(integer("SELECT COUNT(*) FROM sync_state"), 0);

    server->acceptTokens(std::nullopt);
    gmail->sync({});
    EXPECT_EQ(problem(), std::nullopt);
    EXPECT_EQ(integer("SELECT status = 'active' FROM account"), 1);
}

// A server that answers an empty page with the token it was asked for would be asked for ever;
// each pager ends its pass at the repeated token instead, and nothing of the pass is stored.
TEST_F(GmailSyncTest, ARepeatedPageTokenEndsThePassAsAServerFault)
{
    const auto sync = [](GmailSync& gmail) { gmail.sync({}); };
    struct Case {
        const char* name;
        const char* path;
        const char* page;
        std::function<void(GmailSync&)> before;
        std::function<void(GmailSync&)> pass;
    };
    const Case cases[] = {
        {"first sync's listing", "/messages", R"({"nextPageToken": "again"})", [](GmailSync&) {}, sync},
        {"history", "/history", R"({"historyId": "1", "nextPageToken": "again"})", sync, sync},
        {"attachment search", "/messages", R"({"nextPageToken": "again"})", sync,
            [](GmailSync& gmail) { gmail.indexAttachments(10, {}); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        seed({message("one")});
        const auto gmail = engine();
        test.before(*gmail);
        const std::optional<std::string> historyBefore = storedHistoryId();
        server->clearRequests();
        server->inject({.count = 100,
            .status = 200,
            .body = test.page,
            .method = "GET",
            .pathPrefix = std::string("/gmail/v1/users/me") + test.path});

        try {
            test.pass(*gmail);
            ADD_FAILURE() << "the pass ended without a failure";
        } catch (const GmailError& error) {
            EXPECT_EQ(error, GmailError::invalidResponse());
        }
        EXPECT_EQ(requestsTo("GET", test.path).size(), 2u);
        EXPECT_EQ(storedHistoryId(), historyBefore);
        server->clearFaults();
    }
}

TEST_F(GmailSyncTest, OnlyVerifiedSendAsAddressesBecomeIdentities)
{
    server->reset({{"sendAs",
        {{{"sendAsEmail", "anna@example.com"}, {"displayName", "Anna"}, {"isPrimary", true}, {"isDefault", false}},
            {{"sendAsEmail", "work@example.com"}, {"verificationStatus", "accepted"}, {"isDefault", true}},
            {{"sendAsEmail", "pending@example.com"}, {"verificationStatus", "pending"}}}}});

    engine()->sync({});

    EXPECT_EQ(strings("SELECT email || ':' || name || ':' || is_default FROM identity"),
        (std::set<std::string>{"anna@example.com:Anna:0", "work@example.com::1"}));
}

}  // namespace
}  // namespace corvane
