// The Gmail client against the kit's loopback Gmail server: what goes over the wire, what is read
// back, and how failures map. The server starts once for the whole program; each test resets it.
#include "Providers/Gmail/GmailAPI.h"

#include "Auth/OAuthError.h"
#include "Coding/Base64.h"
#include "Coding/JsonCodingError.h"
#include "Providers/Gmail/GmailError.h"
#include "Providers/Gmail/GmailPartWalk.h"
#include "Providers/Gmail/GmailSearch.h"

#include "FakeGmailServer.h"
#include "RESTClientHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using ::testing::ElementsAre;
using testing::FakeGmailServer;
using testing::FakeServer;

// Requests are compared with their full path, so a change of API version or user segment shows up
// in nearly every test below.
const std::string root = "/gmail/v1/users/me/";

}  // namespace

// Declared in corvane itself, between two unnamed namespaces, because GoogleTest finds PrintTo
// through the namespace of the argument's type. Inside the unnamed namespace it would not be
// found, and failures would print the error as raw bytes.
void PrintTo(const GmailError& error, std::ostream* out)
{
    *out << error.description();
}

namespace {

// Builds a small plain text message with CRLF line ends. Text in extra goes between the headers,
// so it must be whole header lines that each end in CRLF. The subject is repeated in the body,
// which is why a search for "Hello plus" finds the message made with subject "plus".
std::string mail(const std::string& subject, const std::string& messageId, const std::string& extra = "")
{
    return "From: Bo Ek <bo@example.com>\r\nTo: anna@example.com\r\nSubject: " + subject
        + "\r\nMessage-ID: " + messageId + "\r\nDate: Tue, 1 Jul 2025 10:00:00 +0200\r\n" + extra
        + "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nHello " + subject + "\r\n";
}

// Two parts with different encodings: =E4 is "ä" in ISO-8859-1, and the base64 text decodes to 10
// bytes, nine of "%PDF-1.4" with its newline and a final 0xFF that is not valid UTF-8. An
// attachment treated as text on its way would not survive that byte.
const std::string withAttachment = "From: bo@example.com\r\nTo: anna@example.com\r\nSubject: Report\r\n"
                                   "Message-ID: <report@example.com>\r\nMIME-Version: 1.0\r\n"
                                   "Content-Type: multipart/mixed; boundary=b1\r\n\r\n"
                                   "--b1\r\nContent-Type: text/plain; charset=iso-8859-1\r\n"
                                   "Content-Transfer-Encoding: quoted-printable\r\n\r\nH=E4lsningar\r\n"
                                   "--b1\r\nContent-Type: application/pdf; name=\"q3.pdf\"\r\n"
                                   "Content-Disposition: attachment; filename=\"q3.pdf\"\r\n"
                                   "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK/w==\r\n"
                                   "--b1--\r\n";

// Shared ground for the tests: a client factory, the list of requests the server saw, and helpers
// that inject failures and catch errors. The server is static and outlives each test, while
// GoogleTest builds a new fixture object per test, so the harness with its clock and token record
// starts afresh.
class GmailAPITest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new FakeGmailServer(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override { server->reset(); }

    // Every call makes a new client, so two api() calls in one test have in common the server and
    // the harness but no state inside the client. An empty base stands for the server's own
    // address.
    GmailAPI api(int maxRetries = 4, std::string base = "") const
    {
        return GmailAPI(server->transport(), maxRetries, std::nullopt, harness.tokenFunction(), harness.clock,
            base.empty() ? server->base() : base);
    }

    std::vector<FakeServer::Request> requests() const { return server->requests(); }

    // Uses EXPECT because ASSERT returns without a value and cannot be used in a function that
    // returns one. The check for an empty list then keeps back() from being called on nothing.
    FakeServer::Request onlyRequest() const
    {
        const auto all = requests();
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? FakeServer::Request{} : all.back();
    }

    std::vector<bool> tokenForces() const { return harness.tokenForces(); }

    // Runs the call under the harness together with the waits expected of the client, in order. An
    // empty list states that the client must not wait at all.
    template <class Call>
    auto withWaits(Call call, const std::vector<Clock::Duration>& waits) const
    {
        return harness.withWaits(call, waits);
    }

    // The next `count` requests fail with `status`: with `body` when given, else with the
    // server's error object for `reason`.
    static void failNext(
        int status, const std::optional<std::string>& reason, const std::optional<std::string>& body, int count = 1)
    {
        if (body) {
            server->injectAnswer(status, *body, count);
        } else {
            server->injectStatus(status, count, reason);
        }
    }

    // Catches GmailError alone, so an OAuthError or a JSON error leaves the helper and fails the
    // test. When nothing is thrown, status -1 gives a result that equals none of the expected
    // errors.
    static GmailError gmailError(const std::function<void()>& call)
    {
        try {
            call();
        } catch (const GmailError& error) {
            return error;
        }
        ADD_FAILURE() << "no GmailError";
        return GmailError::server(-1, "none");
    }

    static FakeGmailServer* server;
    // Mutable because the const helpers above use it as a non-const object.
    mutable testing::RESTClientHarness harness;
};

FakeGmailServer* GmailAPITest::server = nullptr;

TEST_F(GmailAPITest, readsTheProfileLabelsAndSendAsWithTheBearerToken)
{
    server->reset({{"email", "anna@example.com"}, {"labels", {{{"name", "Projects/2025"}}}},
        {"sendAs",
            {{{"sendAsEmail", "anna@example.com"}, {"displayName", "Anna"}, {"isDefault", true}},
                {{"sendAsEmail", "alias@example.com"}, {"verificationStatus", "accepted"}}}}});

    const GmailProfile profile = api().profile();
    const std::vector<GmailLabel> labels = api().labels();
    const std::vector<GmailSendAs> sendAs = api().sendAs();

    EXPECT_EQ(profile.emailAddress, "anna@example.com");
    EXPECT_EQ(profile.historyId, server->state().at("historyId").get<std::string>());
    const auto user
        = std::find_if(labels.begin(), labels.end(), [](const auto& label) { return label.type == "user"; });
    ASSERT_NE(user, labels.end());
    EXPECT_EQ(user->name, "Projects/2025");
    // The test set up a single user label, so this one comes from the server's built-in set; it
    // shows that system labels and their visibility are read too.
    const auto spam = std::find_if(labels.begin(), labels.end(), [](const auto& label) { return label.id == "SPAM"; });
    ASSERT_NE(spam, labels.end());
    EXPECT_EQ(spam->labelListVisibility, "labelHide");
    ASSERT_EQ(sendAs.size(), 2u);
    // Members the answer does not carry come back as nullopt, not as empty strings.
    EXPECT_EQ(sendAs[0], (GmailSendAs{"anna@example.com", "Anna", true, std::nullopt, std::nullopt}));
    EXPECT_EQ(sendAs[1].verificationStatus, "accepted");

    const auto sent = requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].requestLine, "GET " + root + "profile HTTP/1.1");
    EXPECT_EQ(sent[1].requestLine, "GET " + root + "labels HTTP/1.1");
    EXPECT_EQ(sent[2].requestLine, "GET " + root + "settings/sendAs HTTP/1.1");
    // A read has no body, so it must not announce a content type either.
    for (const auto& request : sent) {
        EXPECT_EQ(request.header("Authorization"), "Bearer token-1");
        EXPECT_EQ(request.header("Content-Type"), std::nullopt);
        EXPECT_EQ(request.body, "");
    }
}

TEST_F(GmailAPITest, listsMessagesPageByPageWithTheQueryItemsInOrder)
{
    // Three messages carry both labels and the fourth is already read. With a page size of 2 the
    // filtered list therefore comes as 2 and then 1, and only the listing without filters returns
    // all four.
    server->reset({{"messages",
        {{{"raw", mail("one", "<1@x>")}, {"labelIds", {"INBOX", "UNREAD"}}},
            {{"raw", mail("two", "<2@x>")}, {"labelIds", {"INBOX", "UNREAD"}}},
            {{"raw", mail("three", "<3@x>")}, {"labelIds", {"INBOX", "UNREAD"}}},
            {{"raw", mail("four", "<4@x>")}, {"labelIds", {"INBOX"}}}}}});

    const auto [first, next] = api().listMessages({"INBOX", "UNREAD"}, "hello", 2, std::nullopt);
    ASSERT_TRUE(next);
    const auto [second, last] = api().listMessages({"INBOX", "UNREAD"}, "hello", 2, next);
    const auto [everything, none] = api().listMessages({}, std::nullopt, 10, std::nullopt);

    EXPECT_EQ(first.size(), 2u);
    EXPECT_EQ(second.size(), 1u);
    EXPECT_EQ(last, std::nullopt);
    EXPECT_EQ(everything.size(), 4u);
    EXPECT_EQ(none, std::nullopt);
    EXPECT_TRUE(first[0].threadId);
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].target, root + "messages?labelIds=INBOX&labelIds=UNREAD&maxResults=2&q=hello");
    // Repeats every filter along with the page token, and the token comes last. Label ids are sent
    // as one repeated parameter each, not joined by commas.
    EXPECT_EQ(sent[1].target, root + "messages?labelIds=INBOX&labelIds=UNREAD&maxResults=2&q=hello&pageToken=" + *next);
    EXPECT_EQ(sent[2].target, root + "messages?maxResults=10");
}

TEST_F(GmailAPITest, findsAMessageIdWithAPlusAndSendsSpacesAsPercentTwenty)
{
    server->reset({{"messages", {{{"raw", mail("plus", "<a+b@example.com>")}}, {{"raw", mail("other", "<a@x>")}}}}});
    const std::optional<std::string> query = GmailSearch::rfc822MessageId("<a+b@example.com>");
    ASSERT_TRUE(query);

    const auto [found, next] = api().listMessages({}, query, 1, std::nullopt);
    const auto [phrase, none] = api().listMessages({}, "Hello plus", 5, std::nullopt);

    EXPECT_EQ(found.size(), 1u);
    EXPECT_EQ(phrase.size(), 1u);
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].query(), "maxResults=1&q=rfc822msgid:a%2Bb@example.com");
    EXPECT_EQ(sent[1].query(), "maxResults=5&q=Hello%20plus");
}

TEST_F(GmailAPITest, fetchesMetadataTheWholeTreeAndAnAttachment)
{
    const std::string id = server->addMessage(withAttachment, {"INBOX", "STARRED"});

    const GmailMessage metadata = api().messageMetadata(id);
    const GmailMessage full = api().messageFull(id);
    ASSERT_TRUE(full.payload);
    const GmailMapping::ExtractedBody body = GmailMapping::extractBody(*full.payload);
    ASSERT_EQ(body.attachments.size(), 1u);
    // The part id that extractBody reports must lead back to the same part, since the attachment
    // id needed for the download is read from there.
    const GmailPart* pdf = GmailMapping::findPart(body.attachments[0].partId, *full.payload);
    // Each link is tested before the next is followed, so a missing part, body or id ends the test
    // here and is not dereferenced below.
    ASSERT_TRUE(pdf && pdf->body && pdf->body->attachmentId);
    const std::string bytes = api().attachment(id, *pdf->body->attachmentId);

    EXPECT_EQ(metadata.id, id);
    EXPECT_THAT(*metadata.labelIds, ElementsAre("INBOX", "STARRED"));
    ASSERT_TRUE(metadata.payload);
    // The metadata format gives headers without the part tree; reading body or attachments takes
    // the full format.
    EXPECT_EQ(metadata.payload->parts, std::nullopt);
    EXPECT_EQ(metadata.payload->header("subject"), "Report");
    EXPECT_EQ(metadata.payload->header("Content-Type"), std::nullopt) << "not among the headers asked for";
    EXPECT_TRUE(metadata.internalDate && metadata.historyId && metadata.sizeEstimate);
    // Passes only if the quoted-printable step and the conversion from ISO-8859-1 to UTF-8 both
    // took place.
    EXPECT_EQ(body.text, "H\u00e4lsningar");
    EXPECT_EQ(body.attachments[0].filename, "q3.pdf");
    EXPECT_EQ(body.attachments[0].mimeType, "application/pdf");
    // Counts decoded bytes: the base64 text has 16 characters, the file 10 bytes.
    EXPECT_EQ(body.attachments[0].size, 10);
    EXPECT_EQ(bytes, std::string("%PDF-1.4\n\xff", 10));

    const auto sent = requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].target,
        root + "messages/" + id
            + "?format=metadata&metadataHeaders=From&metadataHeaders=To&metadataHeaders=Cc&metadataHeaders=Bcc"
              "&metadataHeaders=Reply-To&metadataHeaders=Subject&metadataHeaders=Date&metadataHeaders=Message-ID"
              "&metadataHeaders=In-Reply-To&metadataHeaders=References&metadataHeaders=List-Unsubscribe"
              "&metadataHeaders=List-Unsubscribe-Post");
    EXPECT_EQ(sent[1].target, root + "messages/" + id + "?format=full");
    EXPECT_EQ(sent[2].path(), root + "messages/" + id + "/attachments/" + *pdf->body->attachmentId);
}

TEST_F(GmailAPITest, readsTheHistoryOfAllFourKindsAndReportsExpiredHistory)
{
    // Read before the changes, so the history from here on holds exactly what the next three lines
    // cause. The relabelling adds one label and removes another, which makes two records, four in
    // total.
    const std::string start = server->state().at("historyId").get<std::string>();
    const std::string id = server->addMessage(mail("new", "<new@x>"), {"INBOX", "UNREAD"});
    server->relabel(id, {"STARRED"}, {"UNREAD"});
    server->deleteMessage(id);

    const GmailHistoryPage page = api().history(start, std::nullopt);
    // The page token makes the server leave out the first of the four records, so three remain.
    const GmailHistoryPage later = api().history(start, "p1");

    ASSERT_TRUE(page.history);
    ASSERT_EQ(page.history->size(), 4u);
    const auto& records = *page.history;
    ASSERT_TRUE(records[0].messagesAdded);
    EXPECT_EQ(records[0].messagesAdded->at(0).message.id, id);
    ASSERT_TRUE(records[1].labelsAdded);
    ASSERT_TRUE(records[2].labelsRemoved);
    ASSERT_TRUE(records[3].messagesDeleted);
    EXPECT_EQ(records[3].messagesDeleted->at(0).message.id, id);
    // Compared as numbers because the ids are strings: as text, "10" would sort before "9".
    EXPECT_LT(std::stoll(records[0].id), std::stoll(records[3].id));
    EXPECT_EQ(page.historyId, server->state().at("historyId").get<std::string>());
    EXPECT_EQ(page.nextPageToken, std::nullopt);
    ASSERT_TRUE(later.history);
    EXPECT_EQ(later.history->size(), 3u);

    const auto sent = requests();
    ASSERT_EQ(sent.size(), 2u);
    const std::string query = "startHistoryId=" + start
        + "&maxResults=500&historyTypes=messageAdded&historyTypes=messageDeleted&historyTypes=labelAdded"
          "&historyTypes=labelRemoved";
    EXPECT_EQ(sent[0].target, root + "history?" + query);
    EXPECT_EQ(sent[1].target, root + "history?" + query + "&pageToken=p1");

    server->expireHistory();
    // Expired history has its own error, distinct from notFound, so that a caller can tell a stale
    // starting point from a missing message.
    EXPECT_EQ(gmailError([&] { api().history(start, std::nullopt); }), GmailError::historyExpired());
    // Two are needed, because the first 401 is answered with a token refresh and a resend.
    server->injectStatus(401, 2);
    EXPECT_EQ(gmailError([&] { api().history(start, std::nullopt); }), GmailError::unauthorized());
}

TEST_F(GmailAPITest, sendsRawMessagesInBase64URLWithoutFill)
{
    const std::string original = server->addMessage(mail("question", "<q@x>"));
    const std::string threadId = server->state().at("messages").at(0).at("threadId").get<std::string>();
    // The bytes at the end are picked so that ordinary base64 of the message contains "+", "/" and
    // "==", the three things base64url without fill must not show. The padding depends on the
    // total length, so a changed subject or header can undo this; the assertion below then stops
    // the test before it passes for nothing.
    const std::string raw = mail("answer", "<a@x>", "In-Reply-To: <q@x>\r\n") + "xx\xfb\xff\xbf\r\n";
    const std::string standard = Base64::encode(raw);
    ASSERT_TRUE(
        standard.ends_with("==") && standard.find('+') != std::string::npos && standard.find('/') != std::string::npos);

    const GmailMessage sent = api().send(raw, std::nullopt);
    const GmailMessage reply = api().send(raw, threadId);

    EXPECT_THAT(*sent.labelIds, ElementsAre("SENT"));
    EXPECT_EQ(reply.threadId, threadId);
    EXPECT_NE(sent.id, original);
    const auto requestsSent = requests();
    ASSERT_EQ(requestsSent.size(), 2u);
    EXPECT_EQ(requestsSent[0].requestLine, "POST " + root + "messages/send HTTP/1.1");
    EXPECT_EQ(requestsSent[0].header("Content-Type"), "application/json");
    const json first = requestsSent[0].bodyJson();
    const json second = requestsSent[1].bodyJson();
    // Without a thread the member is left out altogether, not sent as null or empty.
    EXPECT_EQ(first.size(), 1u);
    EXPECT_EQ(second.at("threadId"), threadId);
    const std::string text = first.at("raw").get<std::string>();
    EXPECT_EQ(text.find_first_of("+/="), std::string::npos);
    EXPECT_EQ(second.at("raw"), text);
    const json stored = server->state().at("messages");
    // Compares the opening 40 characters, well before the bytes at the end that are not UTF-8.
    EXPECT_EQ(stored.back().at("raw").get<std::string>().substr(0, 40), raw.substr(0, 40));
}

TEST_F(GmailAPITest, createsUpdatesAndDeletesDrafts)
{
    const std::string id = api().createDraft(mail("draft", "<d1@x>"), std::nullopt);
    const std::string updated = api().updateDraft(id, mail("draft 2", "<d2@x>"), std::nullopt);
    // A copy taken before the delete, as the draft is gone from the server's state afterwards.
    const json afterUpdate = server->state();
    api().deleteDraft(id);

    EXPECT_EQ(updated, id);
    ASSERT_EQ(afterUpdate.at("drafts").size(), 1u);
    EXPECT_NE(
        afterUpdate.at("messages").back().at("raw").get<std::string>().find("Subject: draft 2"), std::string::npos);
    EXPECT_TRUE(server->state().at("drafts").empty());
    // This attempt reaches the server and is answered there, which is why four requests are
    // counted below.
    EXPECT_EQ(
        gmailError([&] { api().updateDraft(id, mail("draft 3", "<d3@x>"), std::nullopt); }), GmailError::notFound());

    const auto sent = requests();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].requestLine, "POST " + root + "drafts HTTP/1.1");
    EXPECT_EQ(sent[0].bodyJson().at("message").size(), 1u) << "no threadId member";
    EXPECT_EQ(sent[1].requestLine, "PUT " + root + "drafts/" + id + " HTTP/1.1");
    EXPECT_EQ(sent[2].requestLine, "DELETE " + root + "drafts/" + id + " HTTP/1.1");
}

TEST_F(GmailAPITest, modifiesAndTrashesMessages)
{
    const std::string id = server->addMessage(mail("labels", "<l@x>"), {"INBOX", "UNREAD"});

    api().modify(id, {"STARRED"}, {"UNREAD"});
    // An empty list is still sent, as "addLabelIds":[], which the body check below expects.
    api().modify(id, {}, {"INBOX"});
    api().trash(id);

    // UNREAD went with the first change and INBOX with the second; trashing added TRASH and left
    // STARRED in place.
    EXPECT_THAT(server->state().at("messages").at(0).at("labelIds"), ElementsAre("STARRED", "TRASH"));
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].requestLine, "POST " + root + "messages/" + id + "/modify HTTP/1.1");
    EXPECT_EQ(sent[0].bodyJson(), json::parse(R"({"addLabelIds":["STARRED"],"removeLabelIds":["UNREAD"]})"));
    EXPECT_EQ(sent[1].bodyJson(), json::parse(R"({"addLabelIds":[],"removeLabelIds":["INBOX"]})"));
    EXPECT_EQ(sent[2].requestLine, "POST " + root + "messages/" + id + "/trash HTTP/1.1");
    EXPECT_EQ(sent[2].body, "{}");
}

TEST_F(GmailAPITest, createsRenamesAndDeletesLabels)
{
    const GmailLabel created = api().createLabel("Kunder/Acme");
    // Renaming addresses the label by id and the id stays the same. The PATCH body holds the name
    // alone, so it cannot touch the visibility settings made at creation.
    const GmailLabel renamed = api().renameLabel(created.id, "Kunder/Acme AB");
    api().deleteLabel(created.id);

    EXPECT_EQ(created.name, "Kunder/Acme");
    EXPECT_EQ(created.type, "user");
    EXPECT_EQ(renamed.id, created.id);
    EXPECT_EQ(renamed.name, "Kunder/Acme AB");
    const json labels = server->state().at("labels");
    EXPECT_TRUE(
        std::none_of(labels.begin(), labels.end(), [&](const json& label) { return label.at("id") == created.id; }));
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].requestLine, "POST " + root + "labels HTTP/1.1");
    EXPECT_EQ(sent[0].bodyJson(),
        json::parse(R"({"name":"Kunder/Acme","labelListVisibility":"labelShow","messageListVisibility":"show"})"));
    EXPECT_EQ(sent[1].requestLine, "PATCH " + root + "labels/" + created.id + " HTTP/1.1");
    EXPECT_EQ(sent[1].bodyJson(), json::parse(R"({"name":"Kunder/Acme AB"})"));
    EXPECT_EQ(sent[2].requestLine, "DELETE " + root + "labels/" + created.id + " HTTP/1.1");
    EXPECT_EQ(sent[2].header("Content-Type"), std::nullopt);
    EXPECT_EQ(sent[2].body, "");
}

TEST_F(GmailAPITest, putsEachIdIntoThePathAsOneEscapedSegment)
{
    // An id the server never gave, carrying path syntax: it must stay one segment.
    EXPECT_EQ(gmailError([&] { api().messageFull("../labels/x?y"); }), GmailError::notFound());
    // The slashes become %2F and the question mark %3F, so the id can neither climb to another
    // path nor start the query. The dots need no escape once the slash after them is gone.
    EXPECT_EQ(onlyRequest().target, root + "messages/..%2Flabels%2Fx%3Fy?format=full");

    server->clearRequests();
    // These three cannot be made harmless by escaping: an empty segment would address the
    // collection, and "." or ".." may be resolved away as path steps. They are reported as
    // notFound without any request.
    for (const std::string id : {"", ".", ".."}) {
        EXPECT_EQ(gmailError([&] { api().trash(id); }), GmailError::notFound()) << id;
        EXPECT_EQ(gmailError([&] { api().attachment("m1", id); }), GmailError::notFound()) << id;
    }
    EXPECT_TRUE(requests().empty());
}

TEST_F(GmailAPITest, refusesABodyThatIsNotUTF8BeforeSendingIt)
{
    EXPECT_THROW(api().createLabel("Kunder \xff"), JsonCodingError);
    EXPECT_TRUE(requests().empty());
    // The body is encoded before a token is asked for, so a bad name costs neither a refresh nor a
    // request.
    EXPECT_TRUE(tokenForces().empty());
}

TEST_F(GmailAPITest, refreshesTheTokenOnceOnA401AndResendsAtOnce)
{
    // Makes the server refuse token-1, the first one the harness hands out, so the call succeeds
    // only after a forced refresh. The empty list of waits states that the resend follows without
    // delay.
    server->acceptTokens(std::vector<std::string>{"token-2"});

    const GmailProfile profile = withWaits([&] { return api().profile(); }, {});

    EXPECT_EQ(profile.emailAddress, "anna@example.com");
    EXPECT_THAT(tokenForces(), ElementsAre(false, true));
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer token-1");
    EXPECT_EQ(sent[1].header("Authorization"), "Bearer token-2");
}

TEST_F(GmailAPITest, aSecond401IsUnauthorized)
{
    // One more than the client should use up. A second refresh would consume the third and show as
    // a third request.
    server->injectStatus(401, 3);

    EXPECT_EQ(gmailError([&] { api().labels(); }), GmailError::unauthorized());
    EXPECT_EQ(requests().size(), 2u);
    EXPECT_THAT(tokenForces(), ElementsAre(false, true));
}

TEST_F(GmailAPITest, aRevokedGrantIsUnauthorizedAndOtherTokenFailuresPassThrough)
{
    harness.failTokens(OAuthError::revoked());
    EXPECT_EQ(gmailError([&] { api().profile(); }), GmailError::unauthorized());
    EXPECT_TRUE(requests().empty());

    // A client with its own token source, since the harness stands for a working account. A
    // missing refresh token is not turned into unauthorized but reaches the caller as the
    // OAuthError it was.
    const GmailAPI failing(
        server->transport(), 4, std::nullopt,
        [](bool, std::stop_token) -> std::string { throw OAuthError::missingRefreshToken(); }, harness.clock,
        server->base());
    EXPECT_THROW(failing.profile(), OAuthError);
}

// One row of the retry table. The waits have as many entries as maxRetries and double from 500 ms,
// for example 500 ms, 1 s, 2 s and 4 s for four retries.
struct RetryCase {
    const char* name;
    int status;
    std::optional<std::string> reason;
    std::optional<std::string> body;
    int maxRetries;
    std::vector<Clock::Duration> waits;
    GmailError expected;
};

TEST_F(GmailAPITest, retriesRateLimitsAndServerFailuresWithTheWrittenWaits)
{
    const std::vector<RetryCase> cases{
        {"503 five times", 503, "backendError", {}, 4, {500ms, 1s, 2s, 4s}, GmailError::server(503, "backendError")},
        {"429 until the budget is spent", 429, "rateLimitExceeded", {}, 2, {500ms, 1s}, GmailError::rateLimited()},
        {"403 for the user's rate", 403, "userRateLimitExceeded", {}, 1, {500ms}, GmailError::rateLimited()},
        {"403 naming the rate by status", 403, {}, R"({"error":{"code":403,"status":"rateLimitExceeded"}})", 1, {500ms},
            GmailError::rateLimited()},
        {"429 without a budget", 429, {}, {}, 0, {}, GmailError::rateLimited()},
        // Without "errors" the error object's status stands in for the reason.
        {"504 like 500 and 502", 504, {}, {}, 1, {500ms}, GmailError::server(504, "DEADLINE_EXCEEDED")},
    };
    for (const RetryCase& row : cases) {
        SCOPED_TRACE(row.name);
        server->reset();
        // Ten failures outlast the largest budget, which makes five requests, so no row can end in
        // success.
        failNext(row.status, row.reason, row.body, 10);

        // The error is caught inside the timed call, so the harness sees a normal return and can
        // still compare the waits.
        const GmailError error
            = withWaits([&] { return gmailError([&] { api(row.maxRetries).profile(); }); }, row.waits);

        EXPECT_EQ(error, row.expected);
        EXPECT_EQ(error.description(), row.expected.description());
        EXPECT_EQ(requests().size(), static_cast<std::size_t>(row.maxRetries + 1));
    }
}

TEST_F(GmailAPITest, aRetryThatSucceedsReturnsTheRecord)
{
    server->injectStatus(429, 1, "rateLimitExceeded");

    const GmailProfile profile = withWaits([&] { return api().profile(); }, {500ms});

    EXPECT_EQ(profile.emailAddress, "anna@example.com");
    EXPECT_EQ(requests().size(), 2u);
}

TEST_F(GmailAPITest, aRefreshAmidRetriesKeepsTheBudgetAndForcesFromThenOn)
{
    // The answers come as 503, 503, 401, 503 and then success. The waits are 500 ms and 1 s, none
    // for the 401, and then 2 s: the refresh neither uses up a retry nor starts the doubling
    // again. The last two token requests are forced, so the retry after the refresh does not fall
    // back to the refused token.
    server->injectStatus(503, 2);
    server->injectStatus(401, 1);
    server->injectStatus(503, 1);

    const auto labels = withWaits([&] { return api().labels(); }, {500ms, 1s, 2s});

    EXPECT_FALSE(labels.empty());
    EXPECT_THAT(tokenForces(), ElementsAre(false, false, false, true, true));
    EXPECT_EQ(requests().size(), 5u);
}

TEST_F(GmailAPITest, mapsOtherFailuresAtOnce)
{
    struct Case {
        int status;
        std::optional<std::string> reason;
        std::optional<std::string> body;
        GmailError expected;
    };
    // Failures that a repeat would not cure, so one request and no waits. A 403 counts as a rate
    // limit only when the reason says so, and 501 is not retried although it is a 5xx. An empty or
    // HTML body yields no reason, and that is not an error of its own.
    const std::vector<Case> cases{
        {403, "insufficientPermissions", {}, GmailError::unauthorized()},
        {403, "forbidden", {}, GmailError::server(403, "forbidden")},
        {403, {}, "", GmailError::server(403, std::nullopt)},
        {404, "notFound", {}, GmailError::notFound()},
        {400, "invalidArgument", {}, GmailError::server(400, "invalidArgument")},
        {501, {}, "<html>not here</html>", GmailError::server(501, std::nullopt)},
        {409, "duplicate", {}, GmailError::server(409, "duplicate")},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.status);
        server->reset();
        failNext(row.status, row.reason, row.body);

        EXPECT_EQ(withWaits([&] { return gmailError([&] { api().profile(); }); }, {}), row.expected);
        EXPECT_EQ(requests().size(), 1u);
    }
}

// Whatever a redirect points at did not answer this request: a listing sent elsewhere must not
// come back as an empty list.
TEST_F(GmailAPITest, aRedirectIsAServerFaultAndIsNotFollowed)
{
    for (const int status : {301, 302, 307, 308}) {
        SCOPED_TRACE(status);
        server->reset();
        // The target would answer 200 with a JSON object that has no "messages" member, which a
        // listing reads as empty. Following it would thus look like an empty mailbox.
        server->inject({.status = status, .body = "", .headers = {{"Location", server->base() + "profile"}}});

        EXPECT_EQ(gmailError([&] { api().listMessages({"INBOX"}, std::nullopt, 10, std::nullopt); }),
            GmailError::server(status, std::nullopt));
        EXPECT_EQ(requests().size(), 1u);
    }
}

TEST_F(GmailAPITest, keepsErrorTextsToTheStatusAndTheReason)
{
    // A server that echoes what it was sent must not get the token or the body into the error.
    server->injectAnswer(
        400, R"({"error":{"errors":[{"reason":"badRequest"}],"message":"Bearer token-1 raw=secret"}})");

    const GmailError error = gmailError([&] { api().send("secret message", std::nullopt); });

    // Compares the whole text, so anything added to it from the answer's message fails here.
    EXPECT_EQ(std::string(error.what()), "GmailError.server(status: 400, reason: Optional(\"badRequest\"))");
}

TEST_F(GmailAPITest, anAnswerThatIsNotTheRecordIsAnInvalidResponse)
{
    // Resets first, so that no answer left from the previous step is served instead.
    const auto answer = [&](const std::string& body) {
        server->reset();
        server->injectAnswer(200, body);
    };

    answer("not json");
    EXPECT_EQ(gmailError([&] { api().profile(); }), GmailError::invalidResponse());
    // The history id must be a string; a number is refused and not converted.
    answer(R"({"emailAddress":"anna@example.com","historyId":1234})");
    EXPECT_EQ(gmailError([&] { api().profile(); }), GmailError::invalidResponse());
    answer(R"({"messages":{"id":"x"}})");
    EXPECT_EQ(
        gmailError([&] { api().listMessages({}, std::nullopt, 1, std::nullopt); }), GmailError::invalidResponse());
    // The inner message has an id but the draft itself has none, and without it the draft could
    // not be updated or deleted later.
    answer(R"({"message":{"id":"m"}})");
    EXPECT_EQ(gmailError([&] { api().createDraft("x", std::nullopt); }), GmailError::invalidResponse());
    answer(R"({"labelIds":["INBOX"]})");
    EXPECT_EQ(gmailError([&] { api().modify("m", {"STARRED"}, {}); }), GmailError::invalidResponse());

    // A missing list is valid and means there are no entries, unlike the object in place of a list
    // above.
    answer("{}");
    EXPECT_TRUE(api().labels().empty());
    answer("{}");
    EXPECT_TRUE(api().listMessages({}, std::nullopt, 1, std::nullopt).first.empty());
    // Deleting returns no record, so the body is not parsed and may hold anything or nothing.
    answer("whatever the server says");
    EXPECT_NO_THROW(api().deleteLabel("Label_1"));
    answer("");
    EXPECT_NO_THROW(api().deleteDraft("r1"));
}

TEST_F(GmailAPITest, decodesAttachmentDataStrictly)
{
    struct Case {
        const char* body;
        std::optional<std::string> bytes;
    };
    // Fill is optional and the URL alphabet is used: "-_8" stands for the values 62, 63 and 60,
    // which give the bytes FB FF. That row claims size 3 but yields 2 bytes, so the stated size is
    // not compared. A line break or a foreign character is refused, not skipped, and a missing
    // "data" is an error while an empty one is an empty file.
    const std::vector<Case> cases{
        {R"({"size":2,"data":"SGk"})", "Hi"},
        {R"({"size":2,"data":"SGk="})", "Hi"},
        {R"({"size":3,"data":"-_8"})", std::string("\xfb\xff", 2)},
        {R"({"size":0,"data":""})", ""},
        {R"({"size":2,"data":"SG\nk"})", std::nullopt},
        {R"({"size":2,"data":"SG*k"})", std::nullopt},
        {R"({"size":2,"attachmentId":"a"})", std::nullopt},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.body);
        server->reset();
        server->injectAnswer(200, row.body);
        if (row.bytes) {
            EXPECT_EQ(api().attachment("m1", "a1"), *row.bytes);
        } else {
            EXPECT_EQ(gmailError([&] { api().attachment("m1", "a1"); }), GmailError::invalidResponse());
        }
    }
}

// A metadata answer far beyond what a dozen headers make is refused while it arrives, before it
// fills memory; the same message reads when the server behaves.
TEST_F(GmailAPITest, aMetadataAnswerOverItsLimitIsRefusedByTheTransport)
{
    const std::string id = server->addMessage(withAttachment, {"INBOX"});
    // About 65 bytes an entry as the server writes them.
    server->control("settings", {{"metadataPadding", GmailAPI::largestMetadataAnswer / 60}});

    // The refusal surfaces as the transport's OAuthError, not a GmailError, and the count below
    // shows that it is not retried.
    EXPECT_THROW(api().messageMetadata(id), OAuthError);
    EXPECT_EQ(requests().size(), 1u);

    server->control("settings", {{"metadataPadding", 0}});
    EXPECT_EQ(api().messageMetadata(id).payload->header("Subject"), "Report");
}

TEST_F(GmailAPITest, passesATransportFailureThroughWithoutRetrying)
{
    server->injectDrop();

    // Unlike a 503, a dropped connection gives no answer to judge, so the error goes straight to
    // the caller after one request.
    EXPECT_THROW(api().profile(), OAuthError);
    EXPECT_EQ(requests().size(), 1u);
}

}  // namespace
}  // namespace corvane
