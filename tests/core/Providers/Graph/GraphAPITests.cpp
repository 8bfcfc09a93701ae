// The Graph client against the kit's loopback Graph server: what goes over the wire, what is read
// back, and how failures map. The server starts once for the whole program; each test resets it.
#include "Providers/Graph/GraphAPI.h"

#include "Auth/OAuthError.h"
#include "Auth/URLQuery.h"
#include "Coding/Base64.h"
#include "MIME/OutgoingError.h"
#include "Providers/Graph/GraphError.h"

#include "FakeGraphServer.h"
#include "RESTClientHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace corvane {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// GraphError and outside the unnamed one. With it, a failed EXPECT_EQ shows the error's
// description instead of raw bytes.
void PrintTo(const GraphError& error, std::ostream* out)
{
    *out << error.description();
}

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::FakeGraphServer;
using testing::FakeServer;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Request targets are compared as path and query, without scheme and host, so this starts at the
// slash. Full links are built from server->base() instead, which already ends in the version
// segment's slash.
const std::string root = "/v1.0/me/";

// The flat name and address pair that seeds hand to the server. Bodies on the wire nest the same
// pair under emailAddress, as the reply test spells out, so this can't be used to build those
// expectations.
json person(const std::string& name, const std::string& address)
{
    return {{"name", name}, {"address", address}};
}

// sys_days counts days in UTC, so the result doesn't depend on the time zone of the machine. For
// example utc(2025, 2, 1, 9) is expected in a filter as 2025-02-01T09:00:00Z.
std::chrono::system_clock::time_point utc(int year, unsigned month, unsigned day, int hour)
{
    return std::chrono::sys_days(std::chrono::year(year) / month / day) + std::chrono::hours(hour);
}

// The server is shared by the whole suite, while the harness is a plain member: GoogleTest builds
// a new fixture object per test, so recorded token requests and the clock start afresh. Only the
// server needs the reset in SetUp.
class GraphAPITest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new FakeGraphServer(); }
    // A repeated run calls SetUpTestSuite again and gets a new server, so the old pointer is
    // cleared here rather than left dangling between the two.
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    // Gives the default mailbox with its well-known folders. A test that needs other folders or
    // categories calls reset again with a description, which replaces this one.
    void SetUp() override { server->reset(); }

    // Builds a new client for each use, so nothing passes from one call to the next except through
    // the server and the harness. The budget counts retries after the first send: the default of 4
    // allows five requests in all.
    GraphAPI api(int maxRetries = 4) const
    {
        return GraphAPI(server->transport(), maxRetries, std::nullopt, harness.tokenFunction(), harness.clock,
            server->base());
    }

    // Returns a copy. A test can therefore keep one list, clear the server's log and collect a
    // second list, as the deferred send test does.
    std::vector<FakeServer::Request> requests() const { return server->requests(); }

    // EXPECT_EQ is used because the ASSERT macros return without a value and don't compile in a
    // function that has a result. An empty log therefore has to yield a default request instead of
    // reading back() of an empty vector.
    FakeServer::Request onlyRequest() const
    {
        const auto all = requests();
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? FakeServer::Request{} : all.back();
    }

    // Keeps the order of sending, so an ElementsAre on the result checks the sequence of calls as
    // well as their text.
    static std::vector<std::string> requestLines(const std::vector<FakeServer::Request>& sent)
    {
        std::vector<std::string> lines;
        for (const auto& request : sent) {
            lines.push_back(request.requestLine);
        }
        return lines;
    }

    // Turns the thrown GraphError into a value that can be compared. Other types, such as an
    // OAuthError from the transport, pass through to the test. A call that succeeds records a
    // failure and gives server(-1, "none"), which no test here expects, so the comparison around
    // it fails too.
    template <class Call>
    GraphError graphError(Call call) const
    {
        try {
            harness.withWaits(call, {});
        } catch (const GraphError& error) {
            return error;
        }
        ADD_FAILURE() << "no GraphError";
        return GraphError::server(-1, "none");
    }

    // Adds a message from Bo to Anna, received on 2025-03-01, and gives its id. It goes in through
    // the server object, not the client, so it doesn't show up in requests() and the counts in the
    // tests cover client traffic alone.
    std::string seedMessage(const json& extra = json::object()) const
    {
        json message{{"subject", "Hello"}, {"from", person("Bo", "bo@example.com")},
            {"to", {person("Anna", "anna@example.com")}}, {"receivedDateTime", "2025-03-01T08:00:00Z"},
            {"body", {{"contentType", "text"}, {"content", "Hi Anna"}}}};
        // update replaces whole top-level keys and doesn't merge below them. A test that passes a
        // body must give both contentType and content, since the default pair is dropped together.
        message.update(extra);
        return server->addMessage(message);
    }

    static FakeGraphServer* server;
    // Mutable because the helpers are const, while running calls through the harness records waits
    // and token requests in it.
    mutable testing::RESTClientHarness harness;
};

FakeGraphServer* GraphAPITest::server = nullptr;

TEST_F(GraphAPITest, everyRequestAsksForImmutableIdsAndBodiesSayTheirType)
{
    const std::string id = seedMessage();

    const GraphUser user = api().me();
    // Fields passed as nullopt are left out of the PATCH, so the body expected below holds isRead
    // and no flag. Sending the flag as well would overwrite whatever the message has.
    api().update(id, true, std::nullopt);
    // The inner call runs first and its result is the argument of the outer one, so the draft's
    // creation is sent[2] and its deletion sent[3].
    api().deleteDraft(api().createDraft("Subject: x\r\nTo: bo@example.com\r\n\r\nBody\r\n"));

    EXPECT_EQ(user.primaryAddress(), "anna@example.com");
    // In a proxy address the upper-case SMTP prefix marks the primary address and the lower-case
    // one an alias.
    EXPECT_THAT(*user.proxyAddresses, ElementsAre("SMTP:anna@example.com", "smtp:anna.berg@example.com"));
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].requestLine,
        "GET /v1.0/me?$select=id,displayName,mail,userPrincipalName,proxyAddresses HTTP/1.1");
    for (const auto& request : sent) {
        EXPECT_EQ(request.header("Prefer"), "IdType=\"ImmutableId\"") << request.requestLine;
        EXPECT_EQ(request.header("Authorization"), "Bearer token-1") << request.requestLine;
    }
    EXPECT_EQ(sent[0].header("Content-Type"), std::nullopt);
    EXPECT_EQ(sent[1].header("Content-Type"), "application/json");
    EXPECT_EQ(sent[1].body, R"({"isRead":true})");
    // A MIME draft goes as base64 text, without line breaks.
    EXPECT_EQ(sent[2].header("Content-Type"), "text/plain");
    EXPECT_EQ(sent[2].body, Base64::encode("Subject: x\r\nTo: bo@example.com\r\n\r\nBody\r\n"));
    // Deleting a draft for good is a POST with an empty body, which still says it is JSON.
    EXPECT_THAT(sent[3].requestLine, ::testing::MatchesRegex("POST " + root + "messages/.*/permanentDelete HTTP/1.1"));
    EXPECT_EQ(sent[3].body, "");
    EXPECT_EQ(sent[3].header("Content-Type"), "application/json");
    // The seeded message remains; the draft made and deleted above is gone from the server's
    // store, not moved to another folder.
    EXPECT_EQ(server->state().at("messages").size(), 1u);
}

// Covers paging, order and pruning in one tree: A holds A1 and A2, A2 holds A2x, and the hidden B
// holds B1. B1 isn't hidden itself, so it stays out only because the walk doesn't go below B.
TEST_F(GraphAPITest, listsTheFolderTreeBreadthFirstAcrossPagesWithoutHiddenBranches)
{
    json folders = json::array({{{"key", "A"}, {"displayName", "A"}}, {{"key", "B"}, {"displayName", "B"}, {"isHidden", true}},
        {{"displayName", "B1"}, {"parent", "B"}}, {{"key", "C"}, {"displayName", "C"}},
        {{"displayName", "A1"}, {"parent", "A"}}, {{"key", "A2"}, {"displayName", "A2"}, {"parent", "A"}},
        {{"displayName", "A2x"}, {"parent", "A2"}}});
    // These bring the visible folders at the root to 253 with Inbox, A and C, which is more than
    // the 250 asked for per page, so a second page is needed.
    for (int index = 0; index < 250; ++index) {
        folders.push_back({{"displayName", "Z" + std::to_string(1000 + index)}});
    }
    server->reset({{"wellKnown", json::array({"inbox"})}, {"folders", folders}});

    const std::vector<GraphFolder> listed = api().allFolders();

    std::vector<std::string> names;
    for (const GraphFolder& folder : listed) {
        names.push_back(folder.displayName);
    }
    // 253 visible folders at the root plus A1, A2 and A2x make 256.
    ASSERT_EQ(names.size(), 256u);
    EXPECT_EQ(names[0], "Inbox");
    EXPECT_EQ(names[1], "A");
    EXPECT_EQ(names[2], "C");
    // Breadth first puts the children of A after all root folders, those of the second page
    // included, and the grandchild A2x after both of them.
    EXPECT_THAT(std::vector<std::string>(names.end() - 3, names.end()), ElementsAre("A1", "A2", "A2x"));
    EXPECT_EQ(std::count(names.begin(), names.end(), "B1") + std::count(names.begin(), names.end(), "B"), 0);
    const std::string a = server->folderId("A");
    EXPECT_EQ(listed[1].childFolderCount, 2);
    EXPECT_EQ(listed[1].parentFolderId, server->state().at("root"));
    const auto sent = requests();
    // Two pages for the root, then the children of A and of A2. The 250 childless folders cost no
    // request, and neither does the hidden B although it has a child.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].target, root + "mailFolders?$top=250");
    EXPECT_EQ(sent[1].target, root + "mailFolders?$top=250&$skip=250");
    EXPECT_EQ(sent[2].target, root + "mailFolders/" + URLQuery::escapedPathSegment(a) + "/childFolders?$top=250");
}

TEST_F(GraphAPITest, followsAFolderDeltaPageByPageAndThenItsChanges)
{
    const json seeded = server->reset({{"folders", {{{"key", "Work"}, {"displayName", "Work"}}}}});
    const std::string inbox = seeded.at("folders").at("inbox");
    const std::string work = seeded.at("folders").at("Work");
    std::vector<std::string> ids;
    for (int index = 0; index < 150; ++index) {
        ids.push_back(seedMessage({{"subject", "m" + std::to_string(index)}, {"categories", {"Red"}}}));
    }
    // Received before the start date used below, so the filter must keep it out: the two pages add
    // up to 150 messages, not 151.
    seedMessage({{"receivedDateTime", "2025-01-01T00:00:00Z"}});

    const GraphDeltaPage first = api().startDelta(inbox, utc(2025, 2, 1, 9));
    ASSERT_TRUE(first.nextLink);
    // Links are opaque to callers: the next page and, later, the changes are fetched by handing
    // back the link exactly as the server gave it.
    const GraphDeltaPage second = api().delta(*first.nextLink);

    EXPECT_EQ(first.messages.size(), 100u);
    EXPECT_EQ(first.deltaLink, std::nullopt);
    EXPECT_EQ(second.messages.size(), 50u);
    EXPECT_EQ(second.nextLink, std::nullopt);
    ASSERT_TRUE(second.deltaLink);
    const GraphMessage& message = first.messages.front();
    EXPECT_EQ(message.parentFolderId, inbox);
    EXPECT_EQ(message.from, (GraphRecipient{{"Bo", "bo@example.com"}}));
    EXPECT_THAT(*message.categories, ElementsAre("Red"));
    // The delta asks for the fields of messageFields(), and the body isn't among them; it is read
    // per message with messageBody.
    EXPECT_EQ(message.body, std::nullopt);
    // Joins the client's own field list, so the check below covers how the list is put into the
    // query and doesn't need editing when a field is added.
    std::string fields;
    for (const std::string& field : GraphAPI::messageFields()) {
        fields += (fields.empty() ? "" : ",") + field;
    }
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].target, root + "mailFolders/" + URLQuery::escapedPathSegment(inbox) + "/messages/delta?$select="
            + fields + "&$filter=receivedDateTime%20ge%202025-02-01T09:00:00Z");
    // server->url("") is the scheme and host part; cutting it off the full link leaves the path
    // and query, the form in which a request's target is recorded.
    EXPECT_EQ(sent[1].target, first.nextLink->substr(server->url("").size()));
    for (const auto& request : sent) {
        const auto prefers = std::count_if(request.headers.begin(), request.headers.end(),
            [](const auto& header) { return header.first == "Prefer"; });
        // The page size and the id type have to share one header line. Setting Prefer twice would
        // leave it to the receiver which of the two counts.
        EXPECT_EQ(prefers, 1);
        EXPECT_EQ(request.header("Prefer"), "odata.maxpagesize=100, IdType=\"ImmutableId\"");
    }

    // A move shows as a removal in the folder left and an add in the folder entered.
    api().move(ids[0], work);
    const GraphDeltaPage changes = api().delta(*second.deltaLink);
    // Without a start date the request carries no $filter, so the folder is read whole. The
    // expected target below ends after the field list.
    const GraphDeltaPage entered = api().startDelta(work, std::nullopt);

    ASSERT_EQ(changes.messages.size(), 1u);
    EXPECT_EQ(changes.messages[0].id, ids[0]);
    EXPECT_TRUE(changes.messages[0].removed);
    ASSERT_EQ(entered.messages.size(), 1u);
    EXPECT_EQ(entered.messages[0].id, ids[0]);
    EXPECT_EQ(entered.messages[0].parentFolderId, work);
    // Index 4, because the two pages are 0 and 1, the move is 2 and the request for the changes is
    // 3.
    EXPECT_EQ(requests().at(4).target,
        root + "mailFolders/" + URLQuery::escapedPathSegment(work) + "/messages/delta?$select=" + fields);
}

// Delta expiry has its own error so that a caller can tell a lost state, which a new delta
// replaces, from a folder that is gone. The cases show that neither status nor code alone decides:
// the kind of request counts as well.
TEST_F(GraphAPITest, anExpiredDeltaStateIsDeltaExpired)
{
    const std::string inbox = server->folderId("inbox");
    const GraphDeltaPage page = api().startDelta(inbox, std::nullopt);
    server->control("expire-delta");

    EXPECT_EQ(graphError([&] { return api().delta(*page.deltaLink); }), GraphError::deltaExpired());

    // The code in the body is enough here: a 400 carrying syncStateNotFound is an expired state
    // too, even for a request that starts a delta.
    server->injectAnswer(400, R"({"error": {"code": "syncStateNotFound", "message": "gone"}})");
    EXPECT_EQ(graphError([&] { return api().startDelta(inbox, std::nullopt); }), GraphError::deltaExpired());
    server->injectStatus(404);
    EXPECT_EQ(graphError([&] { return api().startDelta(inbox, std::nullopt); }), GraphError::notFound());
    // Outside the delta a 410 is an ordinary failure.
    server->injectStatus(410);
    EXPECT_EQ(graphError([&] { return api().me(); }), GraphError::server(410, "SyncStateNotFound"));
}

TEST_F(GraphAPITest, sendsNoTokenToALinkOnAnotherHostOrScheme)
{
    // The base begins with https, five characters. Replacing just those keeps host, port and path,
    // so the scheme is the one thing that differs from a good link.
    const std::string http = "http" + server->base().substr(5) + "me/mailFolders?$skip=10";
    const std::string foreign = "https://graph.example.net/v1.0/me/mailFolders?$skip=10";
    for (const std::string& link : {foreign, http, std::string("https://127.0.0.1:1/v1.0/me/x"), std::string("not a url")}) {
        server->clearRequests();
        // The first page itself is a valid answer and is read; its next link is what must be
        // refused. Hence exactly one request below, the one that fetched this page.
        server->injectAnswer(200, json{{"value", json::array()}, {"@odata.nextLink", link}}.dump());

        EXPECT_EQ(graphError([&] { return api().allFolders(); }), GraphError::invalidResponse()) << link;
        EXPECT_EQ(requests().size(), 1u) << link;
    }
    // A delta link read back from the store is checked before anything is sent.
    server->clearRequests();
    // Counts the times a token was asked for so far. An unchanged count afterwards shows that the
    // link is checked before the token is fetched, not just before the request is sent.
    const auto asked = harness.tokenForces().size();
    EXPECT_EQ(graphError([&] { return api().delta(foreign); }), GraphError::invalidResponse());
    EXPECT_THAT(requests(), IsEmpty());
    EXPECT_EQ(harness.tokenForces().size(), asked);
}

// A folder listing whose next link comes back again would be followed for ever.
TEST_F(GraphAPITest, aRepeatedFolderPageLinkIsAnInvalidResponse)
{
    // The listing starts without $skip, so the first answer leads to this link and the second
    // answer repeats it. The repeat is noticed after two requests. With 100 answers queued, a
    // client that kept following would show up as a higher count instead of running out of pages
    // at the third.
    const std::string again = server->base() + "me/mailFolders?$skip=10";
    server->injectAnswer(200, json{{"value", json::array()}, {"@odata.nextLink", again}}.dump(), 100);

    EXPECT_EQ(graphError([&] { return api().allFolders(); }), GraphError::invalidResponse());
    EXPECT_EQ(requests().size(), 2u);
    // Removes the 98 answers that were queued but not used.
    server->clearFaults();
}

// Whatever a redirect points at did not answer this request: a category list sent to another
// listing must not come back as an empty one.
TEST_F(GraphAPITest, aRedirectIsAServerFaultAndIsNotFollowed)
{
    for (const int status : {301, 302, 307, 308}) {
        SCOPED_TRACE(status);
        server->clearRequests();
        // The target is a real listing on the same server, so the host and scheme checks wouldn't
        // stop it. The empty body leaves no error code to report, hence the nullopt in the
        // expected error.
        server->inject({.status = status,
            .body = "",
            .headers = {{"Location", server->base() + "me/mailFolders/" + server->folderId("inbox") + "/childFolders"}}});

        EXPECT_EQ(graphError([&] { return api().masterCategories(); }), GraphError::server(status, std::nullopt));
        EXPECT_EQ(requests().size(), 1u);
    }
}

TEST_F(GraphAPITest, readsAndChangesSingleMessages)
{
    const std::string archive = server->folderId("archive");
    const std::string id = seedMessage({{"categories", {"X", "Y"}}, {"internetMessageId", "<a@b>"},
        {"headers", {{{"name", "X-Test"}, {"value", "1"}}}}, {"body", {{"contentType", "html"}, {"content", "<b>Hi</b>"}}}});

    const GraphMessage body = api().messageBody(id);
    const std::optional<std::string> parent = api().parentFolder(id);
    api().update(id, std::nullopt, true);
    // The server holds categories as one list that a PATCH replaces, so the client reads the list
    // first and sends it back with the new name. Sending Red alone would wipe X and Y.
    api().addCategory(id, "Red");
    // X is already on the message, so this costs the GET but no PATCH. That is why the request
    // list below goes from the second categories GET straight to the move.
    api().addCategory(id, "X");
    api().move(id, archive);

    EXPECT_EQ(body.body, (GraphBody{"html", "<b>Hi</b>"}));
    EXPECT_THAT(*body.internetMessageHeaders, ElementsAre(GraphHeader{"X-Test", "1"}));
    // Fields outside $select stay unset instead of turning into empty strings, so a caller can
    // tell "not asked for" from "empty".
    EXPECT_EQ(body.subject, std::nullopt);
    EXPECT_EQ(parent, server->folderId("inbox"));
    const json held = server->message(id);
    EXPECT_EQ(held.at("flag").at("flagStatus"), "flagged");
    EXPECT_EQ(held.at("categories"), json({"Red", "X", "Y"}));
    EXPECT_EQ(held.at("parentFolderId"), archive);
    const std::string path = root + "messages/" + URLQuery::escapedPathSegment(id);
    const auto sent = requests();
    EXPECT_THAT(requestLines(sent),
        ElementsAre("GET " + path + "?$select=body,hasAttachments,internetMessageHeaders HTTP/1.1",
            "GET " + path + "?$select=parentFolderId HTTP/1.1", "PATCH " + path + " HTTP/1.1",
            "GET " + path + "?$select=categories HTTP/1.1", "PATCH " + path + " HTTP/1.1",
            "GET " + path + "?$select=categories HTTP/1.1", "POST " + path + "/move HTTP/1.1"));
    EXPECT_EQ(sent[2].body, R"({"flag":{"flagStatus":"flagged"}})");
    EXPECT_EQ(sent[4].body, R"({"categories":["Red","X","Y"]})");
    EXPECT_EQ(sent[6].body, json({{"destinationId", archive}}).dump());
}

TEST_F(GraphAPITest, listsAttachmentsThroughTheFileTypeAndFetchesTheirBytes)
{
    const std::string id = seedMessage({{"attachments",
        {{{"name", "q3.pdf"}, {"contentType", "application/pdf"}, {"bytes", "%PDF-1.4"}},
            {{"name", "logo.png"}, {"contentType", "image/png"}, {"bytes", "PNG"}, {"isInline", true},
                {"contentId", "logo@x"}}}}});
    // attachments takes a single answer as its result: with a page of 1 it gives one of the two,
    // with a page of 5 both. Two listings and one download make the three requests counted below.
    server->control("settings", {{"attachmentPageSize", 1}});

    const std::vector<GraphAttachment> first = api().attachments(id);
    server->control("settings", {{"attachmentPageSize", 5}});
    const std::vector<GraphAttachment> all = api().attachments(id);
    const std::string bytes = api().attachmentContent(id, all[0].id);

    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(all.size(), 2u);
    // The size is that of the decoded content, 3 for the bytes of "PNG".
    EXPECT_EQ(all[1], (GraphAttachment{all[1].id, "logo.png", "image/png", 3, true, "logo@x"}));
    EXPECT_EQ(all[0].contentId, std::nullopt);
    EXPECT_EQ(bytes, "%PDF-1.4");
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 3u);
    // contentId belongs to the file attachment type and not to the base type, so $select has to
    // name it through the type cast.
    EXPECT_EQ(sent[0].target, root + "messages/" + URLQuery::escapedPathSegment(id)
            + "/attachments?$select=id,name,contentType,size,isInline,microsoft.graph.fileAttachment/contentId");
    EXPECT_EQ(sent[2].target, root + "messages/" + URLQuery::escapedPathSegment(id) + "/attachments/"
            + URLQuery::escapedPathSegment(all[0].id) + "/$value");
}

TEST_F(GraphAPITest, looksUpWellKnownFoldersCategoriesAndSentMessages)
{
    server->reset({{"wellKnown", {"inbox", "sentitems", "outbox"}},
        {"categories", {{{"displayName", "Red"}, {"color", "preset0"}}, {{"displayName", "Blue"}}}}});
    // The apostrophe and the plus sign each need care in the filter: a quote inside an OData
    // string is doubled, and a bare plus in a query can be read as a space. The id must therefore
    // arrive as it''s%2B1.
    server->addMessage({{"folder", "sentitems"}, {"internetMessageId", "<it's+1@x>"}, {"subject", "s"}});
    server->control("settings", {{"categoryPageSize", 1}});

    const std::optional<GraphFolder> outbox = api().wellKnownFolder("outbox");
    // The reset above named no archive folder. This lookup turns the 404 into nullopt, while
    // wellKnownFolderId, asked for the same folder further down, throws notFound.
    const std::optional<GraphFolder> archive = api().wellKnownFolder("archive");
    const std::string sent = api().wellKnownFolderId("sentitems");
    const std::vector<GraphCategory> categories = api().masterCategories();
    const bool found = api().sentMessageExists("<it's+1@x>");
    // Resembles the id above with its quote lost and its plus read as a space. A match here would
    // mean that the lookup is looser than an exact comparison.
    const bool missing = api().sentMessageExists("<its 1@x>");

    ASSERT_TRUE(outbox);
    EXPECT_EQ(outbox->displayName, "Outbox");
    EXPECT_EQ(archive, std::nullopt);
    EXPECT_EQ(sent, server->folderId("sentitems"));
    EXPECT_THAT(categories, ElementsAre(GraphCategory{"Red", "preset0"}));
    EXPECT_TRUE(found);
    EXPECT_FALSE(missing);
    EXPECT_EQ(graphError([&] { return api().wellKnownFolderId("archive"); }), GraphError::notFound());
    const auto lines = requestLines(requests());
    EXPECT_EQ(lines[2], "GET " + root + "mailFolders/sentitems?$select=id HTTP/1.1");
    EXPECT_EQ(lines[3], "GET " + root + "outlook/masterCategories HTTP/1.1");
    EXPECT_EQ(lines[4], "GET " + root + "mailFolders/sentitems/messages?$filter=internetMessageId%20eq%20'%3Cit''s%2B1@x%3E'"
            "&$select=id&$top=1 HTTP/1.1");
}

TEST_F(GraphAPITest, createsRenamesMovesAndDeletesFolders)
{
    const GraphFolder top = api().createFolder("Projects", std::nullopt);
    const GraphFolder child = api().createFolder("2025", top.id);
    const GraphFolder renamed = api().renameFolder(child.id, "2026");
    // No parent means the root. For a move the client sends the well-known name msgfolderroot, so
    // it needs no request for the root's real id; for a creation it posts to mailFolders itself.
    // Moving the child out first also keeps it clear of the deletion of its old parent.
    const GraphFolder moved = api().moveFolder(renamed.id, std::nullopt);
    api().deleteFolder(top.id);

    EXPECT_EQ(child.parentFolderId, top.id);
    EXPECT_EQ(renamed.displayName, "2026");
    EXPECT_EQ(moved.parentFolderId, server->state().at("root"));
    const auto sent = requests();
    const std::string topPath = root + "mailFolders/" + URLQuery::escapedPathSegment(top.id);
    const std::string childPath = root + "mailFolders/" + URLQuery::escapedPathSegment(child.id);
    EXPECT_THAT(requestLines(sent), ElementsAre("POST " + root + "mailFolders HTTP/1.1",
        "POST " + topPath + "/childFolders HTTP/1.1", "PATCH " + childPath + " HTTP/1.1",
        "POST " + childPath + "/move HTTP/1.1", "DELETE " + topPath + " HTTP/1.1"));
    EXPECT_EQ(sent[0].body, R"({"displayName":"Projects"})");
    EXPECT_EQ(sent[2].body, R"({"displayName":"2026"})");
    EXPECT_EQ(sent[3].body, R"({"destinationId":"msgfolderroot"})");
    EXPECT_EQ(sent[4].header("Content-Type"), std::nullopt);
    // Clashes with the Inbox that is there already. A conflict has no error of its own and comes
    // back as a server error with its status and code.
    EXPECT_EQ(graphError([&] { return api().createFolder("inbox", std::nullopt); }),
        GraphError::server(409, "ErrorFolderExists"));
}

TEST_F(GraphAPITest, putsEachIdIntoThePathAsOneSegmentAndRefusesDotSegments)
{
    // Each special character would change the address if it went in raw: the slash would add a
    // segment, the question mark would start the query, and the plus could be read as a space.
    const std::string id = seedMessage({{"id", "a/b?c=d+e"}});

    EXPECT_EQ(api().message(id, {"subject"}).subject, "Hello");
    EXPECT_EQ(onlyRequest().target, root + "messages/a%2Fb%3Fc%3Dd%2Be?$select=subject");

    server->clearRequests();
    // Dot segments are removed when a URL is normalised and an empty id leaves just the
    // collection, so the request would reach another resource, possibly with a DELETE. They count
    // as not found before anything is sent.
    for (const std::string bad : {".", "..", ""}) {
        EXPECT_EQ(graphError([&] { return api().messageBody(bad); }), GraphError::notFound()) << bad;
        EXPECT_EQ(graphError([&] { api().deleteFolder(bad); }), GraphError::notFound()) << bad;
    }
    EXPECT_THAT(requests(), IsEmpty());
}

TEST_F(GraphAPITest, repliesThroughADraftPatchedAttachedAndSent)
{
    const std::string original = seedMessage();
    // The HTML below refers to cid:logo, so this one goes out as inline with its content id.
    MIME::OutgoingAttachment logo{"logo.png", "image/png", "logo", std::nullopt, toBytes("PNG")};
    // Nothing in the HTML refers to this content id, so it is sent as an ordinary attachment and
    // without the id. Its name loses the directory part and becomes notes.txt.
    MIME::OutgoingAttachment notShown{"../notes.txt", "text/plain", "nowhere", std::nullopt, toBytes("notes")};
    // Holds the plain text, HTML, attachments, to, cc, bcc, subject, sender and time of a deferred
    // send, in that order. With both texts given, the HTML is the one sent.
    GraphAPI::Outgoing reply{"plain", "<p>Hi</p><img src=\"cid:logo\">", {logo, notShown},
        {{"Bo", "bo@example.com"}}, {}, {{std::nullopt, "boss@example.com"}}, "Re: Hello", std::nullopt, std::nullopt};

    const std::string draft = api().reply(original, reply);

    const json sentMessage = server->message(draft);
    EXPECT_EQ(sentMessage.at("parentFolderId"), server->folderId("sentitems"));
    EXPECT_EQ(sentMessage.at("subject"), "Re: Hello");
    EXPECT_EQ(sentMessage.at("isDraft"), false);
    ASSERT_EQ(sentMessage.at("attachments").size(), 2u);
    EXPECT_EQ(sentMessage.at("attachments")[1].at("name"), "notes.txt");
    const auto sent = requests();
    const std::string draftPath = root + "messages/" + URLQuery::escapedPathSegment(draft);
    EXPECT_THAT(requestLines(sent),
        ElementsAre("POST " + root + "messages/" + URLQuery::escapedPathSegment(original) + "/createReply HTTP/1.1",
            "PATCH " + draftPath + " HTTP/1.1", "POST " + draftPath + "/attachments HTTP/1.1",
            "POST " + draftPath + "/attachments HTTP/1.1", "POST " + draftPath + "/send HTTP/1.1"));
    EXPECT_EQ(sent[0].body, "{}");
    // The empty cc list is sent, not left out: a PATCH leaves absent fields alone, so whatever
    // createReply put there would otherwise stay. The sender is unset and doesn't appear, and
    // neither does the name of a recipient that has none.
    EXPECT_EQ(sent[1].bodyJson(),
        json({{"subject", "Re: Hello"}, {"body", {{"contentType", "html"}, {"content", "<p>Hi</p><img src=\"cid:logo\">"}}},
            {"toRecipients", {{{"emailAddress", {{"name", "Bo"}, {"address", "bo@example.com"}}}}}},
            {"ccRecipients", json::array()}, {"bccRecipients", {{{"emailAddress", {{"address", "boss@example.com"}}}}}}}));
    // UE5H is the base64 form of the three bytes of "PNG". An attachment this small fits in the
    // JSON body, unlike those that need an upload session.
    EXPECT_EQ(sent[2].bodyJson(),
        json({{"@odata.type", "#microsoft.graph.fileAttachment"}, {"name", "logo.png"}, {"contentType", "image/png"},
            {"contentBytes", "UE5H"}, {"isInline", true}, {"contentId", "logo"}}));
    EXPECT_FALSE(sent[3].bodyJson().contains("contentId"));
    EXPECT_EQ(sent[3].bodyJson().at("isInline"), false);
    EXPECT_EQ(sent[4].body, "");
    EXPECT_EQ(sent[4].header("Content-Type"), "application/json");
}

TEST_F(GraphAPITest, aDeferredSendIsHeldByTheServer)
{
    const std::string original = seedMessage();
    const auto at = utc(2030, 3, 1, 8);
    // No HTML is given, so the body goes out as type text.
    GraphAPI::Outgoing message{"text body", std::nullopt, {}, {{std::nullopt, "bo@example.com"}}, {}, {}, "Later",
        EmailAddress{"Anna", "anna@example.com"}, at};

    const std::string fresh = api().sendNew(message);
    const auto newRequests = requests();
    server->clearRequests();
    const std::string reply = api().reply(original, message);
    const auto replyRequests = requests();

    for (const std::string& id : {fresh, reply}) {
        const json held = server->message(id);
        // A deferred message waits in the outbox, whereas the reply without a time in the test
        // above ended in sentitems.
        EXPECT_EQ(held.at("parentFolderId"), server->folderId("outbox"));
        EXPECT_EQ(held.at("deferredSendTime"), "2030-03-01T08:00:00Z");
        EXPECT_EQ(held.at("body"), json({{"contentType", "text"}, {"content", "text body"}}));
        EXPECT_EQ(held.at("from").at("emailAddress").at("address"), "anna@example.com");
    }
    const json deferral = {{{"id", "SystemTime 0x3FEF"}, {"value", "2030-03-01T08:00:00Z"}}};
    ASSERT_EQ(newRequests.size(), 3u);
    EXPECT_EQ(newRequests[0].requestLine, "POST " + root + "messages HTTP/1.1");
    // A new draft carries the deferral from its creation, so sending takes three requests. The
    // subject is empty at this point and is filled in afterwards, as the reply's third request
    // shows for the same message.
    EXPECT_EQ(newRequests[0].bodyJson(), json({{"subject", ""}, {"singleValueExtendedProperties", deferral}}));
    ASSERT_EQ(replyRequests.size(), 4u);
    // createReply is sent first, so the deferral goes in a PATCH of its own before the one with
    // the content. That makes four requests for a reply against three for a new message.
    EXPECT_EQ(replyRequests[1].bodyJson(), json({{"singleValueExtendedProperties", deferral}}));
    EXPECT_EQ(replyRequests[2].bodyJson().at("subject"), "Later");

    // Without a time the property is left out altogether, not sent as null.
    server->clearRequests();
    message.deferredUntil.reset();
    api().sendNew(message);
    EXPECT_EQ(requests().at(0).body, R"({"subject":""})");
}

// The limit for a single POST is 3,000,000 bytes: exact.bin is right at it and goes inline as
// JSON, edge.bin is one byte above and gets an upload session.
TEST_F(GraphAPITest, uploadsLargeAttachmentsInChunksWithoutTheToken)
{
    const std::string big(7'000'000, 'x');
    std::string edge(3'000'001, 'y');
    const MIME::OutgoingAttachment exact{"exact.bin", "application/octet-stream", std::nullopt, std::nullopt,
        toBytes(std::string(3'000'000, 'z'))};
    const MIME::OutgoingAttachment large{"big.bin", "application/octet-stream", std::nullopt, std::nullopt, toBytes(big)};
    const MIME::OutgoingAttachment justAbove{"edge.bin", "application/octet-stream", "edge", std::nullopt, toBytes(edge)};
    const std::string draft = server->addMessage({{"folder", "drafts"}, {"isDraft", true}});

    api().addAttachments({exact, large, justAbove}, "<img src=\"cid:edge\">", draft);

    const json attachments = server->message(draft).at("attachments");
    ASSERT_EQ(attachments.size(), 3u);
    EXPECT_EQ(attachments[1].at("size"), 7'000'000);
    EXPECT_EQ(Base64::decode(attachments[1].at("bytesBase64").get<std::string>()), big);
    EXPECT_EQ(attachments[2].at("isInline"), true);
    EXPECT_EQ(attachments[2].at("contentId"), "edge");
    const auto sent = requests();
    // One POST for exact.bin, a session and three chunks for big.bin, a session and one chunk for
    // edge.bin: 1 + 4 + 2.
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_EQ(sent[0].bodyJson().at("name"), "exact.bin");
    EXPECT_EQ(sent[1].bodyJson(), json({{"AttachmentItem", {{"attachmentType", "file"}, {"name", "big.bin"},
                                                                {"size", 7'000'000}, {"isInline", false}}}}));
    std::vector<std::string> ranges;
    // Starts after the inline attachment and the first session. The second session is a POST in
    // the middle of the chunks, which the method check passes over.
    for (std::size_t index = 2; index < sent.size(); ++index) {
        if (sent[index].method == "PUT") {
            ranges.push_back(*sent[index].header("Content-Range"));
            // The upload URL is authorised by itself, so the chunks must not carry the bearer
            // token to it.
            EXPECT_EQ(sent[index].header("Authorization"), std::nullopt);
            EXPECT_EQ(sent[index].header("Prefer"), std::nullopt);
            EXPECT_EQ(sent[index].header("Content-Type"), "application/octet-stream");
        }
    }
    // A chunk is 3,276,800 bytes, ten times the 320 KiB that Graph requires chunk sizes to be a
    // multiple of; just the last may be shorter. For big.bin that leaves 7,000,000 - 6,553,600 =
    // 446,400 bytes. The end of a range is inclusive, so it is one less than the total at the end.
    EXPECT_THAT(ranges, ElementsAre("bytes 0-3276799/7000000", "bytes 3276800-6553599/7000000",
                            "bytes 6553600-6999999/7000000", "bytes 0-3000000/3000001"));
}

TEST_F(GraphAPITest, aRefusedChunkOrAMissingAttachmentStopsTheRest)
{
    const std::string draft = server->addMessage({{"folder", "drafts"}, {"isDraft", true}});
    const MIME::OutgoingAttachment small{"a.txt", "text/plain", std::nullopt, std::nullopt, toBytes("a")};
    // Has a path and no bytes, so its content would have to be read from disk, where there is no
    // such file.
    const MIME::OutgoingAttachment missing{"gone.pdf", "application/pdf", std::nullopt, "/nonexistent/gone.pdf",
        std::nullopt};
    const MIME::OutgoingAttachment large{"big.bin", "application/octet-stream", std::nullopt, std::nullopt,
        toBytes(std::string(3'500'000, 'x'))};

    try {
        api().addAttachments({small, missing, small}, std::nullopt, draft);
        ADD_FAILURE() << "no OutgoingError";
    } catch (const MIME::OutgoingError& error) {
        EXPECT_EQ(error, MIME::OutgoingError::attachmentMissing("gone.pdf"));
    }
    // Attachments are handled one at a time and in order: the first was already on the draft when
    // the second failed, and it stays there. The caller is left with a partly filled draft.
    EXPECT_EQ(server->message(draft).at("attachments").size(), 1u);

    server->clearRequests();
    // A failed chunk isn't retried, although a 500 is a server failure: the list below holds one
    // POST for the session and one PUT, and nothing for the small attachment after it.
    server->inject({.status = 500, .method = "PUT"});
    EXPECT_EQ(graphError([&] { api().addAttachments({large, small}, std::nullopt, draft); }),
        GraphError::server(500, "uploadSession"));
    EXPECT_THAT(requestLines(requests()), ElementsAre(::testing::StartsWith("POST "), ::testing::StartsWith("PUT ")));
}

TEST_F(GraphAPITest, refreshesTheTokenOnceOnA401AndResendsAtOnce)
{
    server->acceptTokens(std::vector<std::string>{"token-2"});

    const GraphUser user = harness.withWaits([&] { return api().me(); }, {});

    EXPECT_EQ(user.mail, "anna@example.com");
    // Each entry tells whether a fresh token was demanded. The first request takes whatever token
    // is at hand, and the 401 makes the second one force a refresh. The empty list of waits above
    // says that the resend comes without a pause.
    EXPECT_THAT(harness.tokenForces(), ElementsAre(false, true));
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].header("Authorization"), "Bearer token-2");

    server->clearRequests();
    // Now the refreshed token is refused as well. One refresh is all a call gets, so the second
    // 401 ends it as unauthorized instead of looping.
    server->acceptTokens(std::vector<std::string>{"token-99"});
    EXPECT_EQ(graphError([&] { return api().me(); }), GraphError::unauthorized());
    EXPECT_EQ(requests().size(), 2u);
}

TEST_F(GraphAPITest, retriesRateLimitsAndServerFailuresWithTheWrittenWaits)
{
    // Five answers use up the first send and the four retries. The waits double from one second:
    // 1, 2, 4, 8.
    server->injectStatus(429, 5);
    EXPECT_EQ(harness.withWaits([&] { return graphError([&] { return api().me(); }); }, {1s, 2s, 4s, 8s}),
        GraphError::rateLimited());
    EXPECT_EQ(requests().size(), 5u);

    server->clearRequests();
    server->injectAnswer(503, R"({"error": {"code": "first"}})", 4);
    // The last answer has its own code, which shows that the error reported is that of the final
    // attempt and not of the first.
    server->injectAnswer(503, R"({"error": {"code": "fifth"}})");
    EXPECT_EQ(harness.withWaits([&] { return graphError([&] { return api().me(); }); }, {1s, 2s, 4s, 8s}),
        GraphError::server(503, "fifth"));

    server->injectStatus(502, 2);
    EXPECT_EQ(harness.withWaits([&] { return api().me(); }, {1s, 2s}).mail, "anna@example.com");

    // With a budget of 0 the first failure is final, so a single injected answer is enough.
    server->injectStatus(503);
    EXPECT_EQ(graphError([&] { return api(0).me(); }), GraphError::server(503, "ServiceUnavailable"));
}

TEST_F(GraphAPITest, aRefreshAmidRetriesKeepsTheBudgetAndForcesFromThenOn)
{
    server->injectStatus(503, 2);
    server->injectStatus(401);
    server->injectStatus(503);

    // The five sends get 503, 503, 401, 503 and success. The waits of 1 and 2 seconds follow the
    // first two; the 401 is resent at once and uses no retry; the last 503 waits 4 seconds, which
    // continues the series instead of starting over.
    harness.withWaits([&] { return api().me(); }, {1s, 2s, 4s});

    // One entry per send. After the 401 the flag stays set, so the retry following the last 503
    // forces too and can't fall back to the refused token.
    EXPECT_THAT(harness.tokenForces(), ElementsAre(false, false, false, true, true));
}

TEST_F(GraphAPITest, mapsOtherFailuresAtOnce)
{
    struct Row {
        const char* name;
        int status;
        // Unset means the server writes its usual error body for the status, which is where
        // NotImplemented comes from. An empty string is different: the answer then has no body and
        // the error no code.
        std::optional<std::string> body;
        GraphError expected;
    };
    const Row rows[] = {
        {"403 with a code", 403, R"({"error": {"code": "ErrorAccessDenied", "message": "no"}})",
            GraphError::forbidden("ErrorAccessDenied")},
        {"403 without JSON", 403, "denied", GraphError::forbidden(std::nullopt)},
        {"403 with an empty body", 403, "", GraphError::forbidden(std::nullopt)},
        {"404", 404, std::nullopt, GraphError::notFound()},
        {"501", 501, std::nullopt, GraphError::server(501, "NotImplemented")},
        {"400 with an error object without code", 400, R"({"error": {}})", GraphError::server(400, std::nullopt)},
        {"302", 302, "", GraphError::server(302, std::nullopt)},
    };
    for (const Row& row : rows) {
        server->clearRequests();
        if (row.body) {
            server->injectAnswer(row.status, *row.body);
        } else {
            server->injectStatus(row.status);
        }
        EXPECT_EQ(graphError([&] { return api().me(); }), row.expected) << row.name;
        // One request per row: none of these is repeated, not even the 501, although 502 and 503
        // are.
        EXPECT_EQ(requests().size(), 1u) << row.name;
    }
    EXPECT_EQ(GraphError::forbidden("ErrorAccessDenied").description().substr(0, 40),
        "forbidden(code: Optional(\"ErrorAccessDen");
}

TEST_F(GraphAPITest, tokenFailuresMapOrPassThroughWithoutSending)
{
    struct Row {
        OAuthError failure;
        // Unset means that the OAuthError isn't mapped and must reach the caller unchanged.
        std::optional<GraphError> expected;
    };
    const Row rows[] = {{OAuthError::revoked(), GraphError::unauthorized()},
        {OAuthError::adminConsentRequired(), GraphError::adminConsentRequired()},
        {OAuthError::missingRefreshToken(), std::nullopt}};
    for (const Row& row : rows) {
        harness.failTokens(row.failure);
        try {
            api().me();
            ADD_FAILURE() << "no failure";
        } catch (const GraphError& error) {
            // An unset expectation equals no error, so a failure that was mapped when it should
            // have passed through is caught here; the other handler catches the reverse.
            EXPECT_EQ(error, row.expected);
        } catch (const OAuthError& error) {
            EXPECT_EQ(row.expected, std::nullopt);
            EXPECT_EQ(error, row.failure);
        }
    }
    EXPECT_THAT(requests(), IsEmpty());
}

TEST_F(GraphAPITest, anAnswerThatIsNotTheRecordIsAnInvalidResponse)
{
    // The third body is proper JSON but lacks the id, which a message can't do without. The fourth
    // is valid JSON that holds no record at all.
    for (const char* body : {"", "not json", R"({"displayName": "no id"})", "null"}) {
        server->injectAnswer(200, body);
        EXPECT_EQ(graphError([&] { return api().message("m", {"id"}); }), GraphError::invalidResponse()) << body;
    }
    // The same null that is an error for a message means "no such folder" here, because this
    // lookup has an optional result.
    server->injectAnswer(200, "null");
    EXPECT_EQ(api().wellKnownFolder("archive"), std::nullopt);
    // The session is granted, but its upload URL is plain http. The attachment has 3,000,001
    // bytes, the smallest size that opens a session, so the call gets as far as reading this
    // answer.
    server->injectAnswer(201, R"({"uploadUrl": "http://127.0.0.1:1/upload"})", 1);
    const MIME::OutgoingAttachment large{"big.bin", "application/octet-stream", std::nullopt, std::nullopt,
        toBytes(std::string(3'000'001, 'x'))};
    EXPECT_EQ(graphError([&] { api().addAttachments({large}, std::nullopt, "draft"); }), GraphError::invalidResponse());
}

TEST_F(GraphAPITest, passesATransportFailureThroughWithoutRetrying)
{
    // The connection is cut without an answer. Retries are for answers such as 429 or 503; here
    // the OAuthError comes out as it is after one request and with no waits.
    server->injectDrop();
    try {
        harness.withWaits([&] { return api().me(); }, {});
        ADD_FAILURE() << "no failure";
    } catch (const OAuthError& error) {
        EXPECT_EQ(error.kind(), OAuthError::Case::network);
    }
    EXPECT_EQ(requests().size(), 1u);
}

}  // namespace
}  // namespace corvane
