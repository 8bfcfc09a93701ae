// What other readers make of the headers we send: one table of subjects, display names, addresses
// and reply headers, many taken from a hostile parent message, sent through each provider and read
// back with Python's email package. SMTP goes through Dovecot's submission service to the sink;
// Gmail's raw send and Graph's draft from MIME go to the kit's loopback servers.
#include "Auth/Base64URL.h"
#include "Coding/Base64.h"
#include "MIME/MIME.h"
#include "MIME/OutgoingError.h"
#include "MIME/OutgoingMessage.h"
#include "MailServers.h"
#include "Storage/AccountStore.h"

#include "GmailEngineFixture.h"
#include "GraphSyncTest.h"
#include "PythonEmail.h"
#include "StoreTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace corvane {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using Refusal = MIME::OutgoingError::Case;

constexpr const char* hidden = "hidden@example.net";

// One row: what the user (or the parent message) put into the message, and what a reader must see.
struct OutgoingCase {
    std::string name;
    // Called last by written(), on a message that is already complete, so a row sets just the
    // fields it is about and may even replace the Message-ID.
    std::function<void(MIME::OutgoingMessage&)> write;
    // Reads as: "Subject", "FromName", "To" and "Cc" ([name, address] pairs; null when the header
    // must be absent), "In-Reply-To" and "References" (null when absent).
    json expected;
    // Refused before anything leaves, with this error.
    std::optional<Refusal> refused;

    // GoogleTest finds this by argument-dependent lookup when it prints the parameter, so a
    // failure shows the row's name instead of a dump of the object's bytes.
    friend void PrintTo(const OutgoingCase& c, std::ostream* out) { *out << c.name; }
};

// The one [name, address] pair of an address header.
json one(const std::string& name, const std::string& address)
{
    return json::array({json::array({name, address})});
}

// Lays a row's differences over what a reader sees of written()'s defaults, so the two sets of
// defaults must change together. Whole keys are replaced: a new "To" drops Bo Ek altogether.
json reading(json changes)
{
    json expected = {{"Subject", "Hej"}, {"FromName", "Anna Berg"}, {"To", one("Bo Ek", "bo@example.org")},
        {"Cc", nullptr}, {"In-Reply-To", nullptr}, {"References", nullptr}};
    // reading({}) arrives here as null, not as an empty object, because empty braces pick json's
    // default constructor. update() throws on anything but an object, so null has to skip it.
    if (changes.is_object()) {
        expected.update(changes);
    }
    return expected;
}

std::string manyIds(int count)
{
    std::string ids;
    for (int index = 0; index < count; ++index) {
        ids += (index > 0 ? " " : "") + std::string("<m") + std::to_string(index) + "@example.org>";
    }
    return ids;
}

std::vector<OutgoingCase> cases()
{
    using M = MIME::OutgoingMessage;
    // Twelve words of 16 bytes and 11 spaces make 203 bytes of UTF-8. An encoded word may have at
    // most 75 characters, so the subject must be split over several, and the reader must get it
    // back with no space lost or added.
    const std::string longSubject = [] {
        std::string text = "Räkenskapsåret";
        for (int index = 0; index < 11; ++index) {
            text += " räkenskapsåret";
        }
        return text;
    }();
    // Placed after a CRLF, this would start a header line of its own if the break were written out
    // raw. The rows that use it capture by copy, because their lambdas live on in the returned
    // table after this function's locals are gone.
    const std::string evil = "Bcc: evil@attacker.example";
    // A row with a fourth member must be refused, and its reading({}) is a filler that is not
    // compared. Line breaks are expected to fare differently by place: a subject keeps them as
    // text, a display name loses them ("Bo Ek\r\nBcc: ..." reads as "Bo EkBcc: ..."), and an
    // address with one refuses the message. The NUL row passes the length 6 so that the string
    // holds B, o, NUL, space, E and k instead of ending at the NUL.
    return {
        {"Plain", [](M&) {}, reading({})},
        {"NonAsciiSubject", [](M& m) { m.subject = "Kvartalsrapport för Q3 – 📎 bilagor"; },
            reading({{"Subject", "Kvartalsrapport för Q3 – 📎 bilagor"}})},
        {"LongNonAsciiSubject", [=](M& m) { m.subject = longSubject; }, reading({{"Subject", longSubject}})},
        {"SubjectLongerThanALine", [](M& m) { m.subject = std::string(1200, 'x'); },
            reading({{"Subject", std::string(1200, 'x')}})},
        {"EncodedWordLiteralInSubject", [](M& m) { m.subject = "Price =?UTF-8?B?RlJFRQ==?= today"; },
            reading({{"Subject", "Price =?UTF-8?B?RlJFRQ==?= today"}})},
        {"ReplySubjectWithALineBreakFromTheParent", [=](M& m) { m.subject = MIME::replySubject("Hej\r\n" + evil); },
            reading({{"Subject", "Re: Hej\r\n" + evil}})},
        {"EmptySubject", [](M& m) { m.subject = ""; }, reading({{"Subject", ""}})},
        {"NameWithAComma", [](M& m) { m.to = {{"Ek, Bo", "bo@example.org"}}; },
            reading({{"To", one("Ek, Bo", "bo@example.org")}})},
        {"NameWithQuotesAndABackslash", [](M& m) { m.to = {{"Bo \"Boss\" \\ Ek", "bo@example.org"}}; },
            reading({{"To", one("Bo \"Boss\" \\ Ek", "bo@example.org")}})},
        {"NonAsciiNames",
            [](M& m) {
                // Sets the name alone, because the sender's address differs between the suites and
                // is compared with whatever the suite passed in.
                m.from.name = "Åsa Öberg";
                m.cc = {{"Jörg Ähnlich", "jorg@example.org"}};
            },
            reading({{"FromName", "Åsa Öberg"}, {"Cc", one("Jörg Ähnlich", "jorg@example.org")}})},
        {"EncodedWordLiteralInAName", [](M& m) { m.to = {{"=?UTF-8?B?RlJFRQ==?=", "bo@example.org"}}; },
            reading({{"To", one("=?UTF-8?B?RlJFRQ==?=", "bo@example.org")}})},
        {"ParentNameWithAQuotedEncodedWord",
            [](M& m) { m.cc = {{"Bo \"=?ISO-8859-1?Q?Ek?=\" (Sales)", "bo.ek@example.org"}}; },
            reading({{"Cc", one("Bo \"=?ISO-8859-1?Q?Ek?=\" (Sales)", "bo.ek@example.org")}})},
        {"LineBreaksInAName", [=](M& m) { m.to = {{"Bo Ek\r\n" + evil, "bo@example.org"}}; },
            reading({{"To", one("Bo Ek" + evil, "bo@example.org")}})},
        {"NulInAName", [](M& m) { m.to = {{std::string("Bo\0 Ek", 6), "bo@example.org"}}; },
            reading({{"To", one("Bo Ek", "bo@example.org")}})},
        {"NameLookingLikeAnAddress", [](M& m) { m.to = {{"evil@attacker.example <x>", "bo@example.org"}}; },
            reading({{"To", one("evil@attacker.example <x>", "bo@example.org")}})},
        {"NameLookingLikeAList", [](M& m) { m.to = {{"a@one.example, b@two.example", "bo@example.org"}}; },
            reading({{"To", one("a@one.example, b@two.example", "bo@example.org")}})},
        {"NameOfOnlySpaces", [](M& m) { m.to = {{"   ", "bo@example.org"}}; },
            reading({{"To", one("", "bo@example.org")}})},
        {"UnicodeDomain", [](M& m) { m.to = {{"Bo Ek", "bo@bücher.example"}}; },
            reading({{"To", one("Bo Ek", "bo@xn--bcher-kva.example")}})},
        {"MessageIdOfAUnicodeSenderDomain",
            [](M& m) { m.messageId = MIME::newMessageId({std::nullopt, "anna@bücher.example"}); }, reading({})},
        {"RawAddressAddingARecipient", [](M& m) { m.to = {{"Bo", "bo@example.org>, <evil@attacker.example"}}; },
            reading({}), Refusal::invalidAddress},
        {"LineBreakInAnAddress", [=](M& m) { m.cc = {{std::nullopt, "bo@example.org\r\n" + evil}}; }, reading({}),
            Refusal::invalidAddress},
        {"AddressLongerThanAnyPath", [](M& m) { m.to = {{"Bo", std::string(985, 'b') + "@example.org"}}; },
            reading({}), Refusal::invalidAddress},
        {"NonAsciiLocalPart", [](M& m) { m.bcc = {{"Jörg", "jörg@example.org"}}; }, reading({}),
            Refusal::internationalAddress},
        {"HostileReplyHeadersFromTheParent",
            [](M& m) {
                m.inReplyTo = "<parent@example.org>\r\nBcc: evil@attacker.example";
                // The first argument holds the thread's earlier ids and the second the parent's
                // own, which must come out last. "X-Evil: 1" is no id and has to disappear.
                m.references = MIME::replyReferences("<root@example.org>\r\nX-Evil: 1", "<parent@example.org>");
            },
            reading({{"In-Reply-To", "<parent@example.org>"}, {"References", "<root@example.org> <parent@example.org>"}})},
        {"ReferencesWithJunkBetweenTheIds",
            [](M& m) {
                // With no bracketed id in it, the header must be left out altogether, so the row
                // keeps the default null for "In-Reply-To".
                m.inReplyTo = "not an id";
                m.references = "<a@example.org> junk <b@example.org> <no-at-sign> <c d@example.org>";
            },
            reading({{"References", "<a@example.org> <b@example.org>"}})},
        {"LongThread",
            [](M& m) {
                m.inReplyTo = "<m39@example.org>";
                m.references = manyIds(40);
            },
            reading({{"In-Reply-To", "<m39@example.org>"},
                {"References", "<m0@example.org> " + manyIds(40).substr(manyIds(20).size() + 1)}})},
    };
}

MIME::OutgoingMessage written(const OutgoingCase& c, const std::string& fromAddress)
{
    MIME::OutgoingMessage message;
    message.from = {"Anna Berg", fromAddress};
    message.to = {{"Bo Ek", "bo@example.org"}};
    message.bcc = {{std::nullopt, hidden}};
    message.subject = "Hej";
    // Ends in a bare \n, while the reader is expected to find "Hej Bo!\r\n", so the line ending
    // has to be converted on the way out.
    message.body = "Hej Bo!\n";
    message.date = std::chrono::system_clock::now();
    message.messageId = MIME::newMessageId(message.from);
    c.write(message);
    return message;
}

// A send that does not throw is recorded as a non-fatal failure, so the caller still goes on to
// check that nothing left. An exception of another type is not caught here and fails the test by
// itself.
void expectRefused(const std::function<void()>& send, Refusal refusal)
{
    try {
        send();
        ADD_FAILURE() << "sent";
    } catch (const MIME::OutgoingError& error) {
        EXPECT_EQ(error.kind(), refusal) << error.what();
    }
}

// The addresses a reader finds in the header, or null when there is none.
json addresses(const json& parsed, const std::string& header)
{
    // On a const json, operator[] with a missing key is undefined behaviour and does not give
    // null, hence the contains() first. The null returned then equals the null a row expects for
    // an absent header.
    const json& found = parsed["addresses"];
    return found.contains(header) ? found[header] : json();
}

json header(const json& parsed, const std::string& name)
{
    const json& found = parsed["headers"];
    return found.contains(name) ? found[name] : json();
}

// `bccWritten`: the bytes are the sender's copy (Gmail sends from it and keeps it; a draft), so
// Bcc is there with exactly its recipients; otherwise it must be absent.
void expectReadsAsWritten(const std::string& bytes, const OutgoingCase& c, const MIME::OutgoingMessage& message,
    bool bccWritten)
{
    const json parsed = testing::readWithPythonEmail(bytes);
    ASSERT_TRUE(parsed.is_object()) << bytes;
    const json& expected = c.expected;
    EXPECT_EQ(header(parsed, "Subject"), expected["Subject"]);
    EXPECT_EQ(addresses(parsed, "From"), one(expected["FromName"].get<std::string>(), message.from.address));
    EXPECT_EQ(addresses(parsed, "To"), expected["To"]);
    EXPECT_EQ(addresses(parsed, "Cc"), expected["Cc"]);
    EXPECT_EQ(header(parsed, "In-Reply-To"), expected["In-Reply-To"]);
    EXPECT_EQ(header(parsed, "References"), expected["References"]);
    EXPECT_EQ(header(parsed, "Message-ID"), message.messageId);
    // The domain part admits ASCII alone, which is what the row with the sender at bücher.example
    // depends on: its Message-ID has to carry an ASCII form of the domain. The 36 characters
    // before the @ fit the text form of a UUID.
    EXPECT_TRUE(std::regex_match(message.messageId, std::regex("<[0-9a-f-]{36}@[A-Za-z0-9.-]+>"))) << message.messageId;
    EXPECT_EQ(addresses(parsed, "Bcc"), bccWritten ? one("", hidden) : json());
    EXPECT_FALSE(header(parsed, "Date").is_null());
    // A parser can recover the right value from a malformed header, so the equal values above are
    // not enough: it must also report no defect for the headers it read.
    for (const auto& [name, defects] : parsed["headerDefects"].items()) {
        EXPECT_THAT(defects, ::testing::IsEmpty()) << name;
    }
    // Nothing from a name, a subject or an id became a header line of its own.
    const std::set<std::string> ours{"From", "To", "Cc", "Bcc", "Subject", "Date", "Message-ID", "In-Reply-To",
        "References", "MIME-Version", "Content-Type", "Content-Transfer-Encoding"};
    // Received is let through because the submission server adds one. An extra Bcc would pass this
    // list, since Bcc is a name of ours; the exact comparison of its recipients above covers that.
    for (const json& name : parsed["names"]) {
        EXPECT_TRUE(ours.contains(name.get<std::string>()) || name == "Received") << name;
    }
    EXPECT_EQ(parsed["body"]["text"], "Hej Bo!\r\n");
    std::size_t start = 0;
    // RFC 5322 allows 998 characters in a line without its CRLF, so the length stops at the break
    // and the next line starts two bytes after it. The subject of 1200 characters can meet this
    // only by being split.
    for (std::size_t end = bytes.find("\r\n"); end != std::string::npos; end = bytes.find("\r\n", start)) {
        EXPECT_LE(end - start, 998u);
        start = end + 2;
    }
}

// GoogleTest appends this to the test's name, so row names must be unique and made of ASCII
// letters, digits and underscores.
std::string caseName(const ::testing::TestParamInfo<OutgoingCase>& info)
{
    return info.param.name;
}

// SMTP: submission through Dovecot, relayed to the sink.
class SMTPOutgoingTest : public testing::StoreTest, public ::testing::WithParamInterface<OutgoingCase> {
protected:
    static void SetUpTestSuite() { servers = std::make_unique<testing::MailServers>(); }
    static void TearDownTestSuite() { servers.reset(); }

    void SetUp() override
    {
        // The sink is shared by the whole suite, so a message left from an earlier row would
        // otherwise be taken for this row's.
        servers->sink().clearMessages();
        accountId = *AccountStore(store)
                         .save(Account{.kind = AccountKind::imap,
                             .email = "anna@example.org",
                             .displayName = "Anna",
                             .color = "blue"})
                         .id;
    }

    static inline std::unique_ptr<testing::MailServers> servers;
    std::int64_t accountId = 0;
};

TEST_P(SMTPOutgoingTest, ReadsBackAsWrittenWithoutBcc)
{
    const OutgoingCase& c = GetParam();
    const MIME::OutgoingMessage message = written(c, "anna@example.org");
    const auto engine = servers->imapEngine(accountId, store);
    if (c.refused) {
        expectRefused([&] { engine->send(message, std::nullopt, {}); }, *c.refused);
        // That nothing arrives can only be shown by waiting, so each refused row spends up to 300
        // ms here.
        EXPECT_THAT(servers->sink().waitForMessages(1, 300ms), ::testing::IsEmpty());
        return;
    }
    engine->send(message, std::nullopt, {});
    const auto received = servers->sink().waitForMessages(1, 5s);
    ASSERT_EQ(received.size(), 1u);
    expectReadsAsWritten(received[0].content, c, message, false);
    // The envelope has every recipient, Bcc too, as the header writes them.
    std::set<std::string> envelope{hidden};
    for (const char* field : {"To", "Cc"}) {
        // Taken from the expected reading and not from the message, so the Unicode domain row
        // demands bo@xn--bcher-kva.example in the envelope too. Each pair is [name, address], and
        // the sets make the order of recipients irrelevant.
        for (const json& pair : c.expected[field].is_null() ? json::array() : c.expected[field]) {
            envelope.insert(pair[1].get<std::string>());
        }
    }
    EXPECT_EQ(std::set<std::string>(received[0].recipients.begin(), received[0].recipients.end()), envelope);
}

INSTANTIATE_TEST_SUITE_P(Table, SMTPOutgoingTest, ::testing::ValuesIn(cases()), caseName);

// Gmail: the raw message of messages.send.
class GmailOutgoingTest : public testing::GmailEngineTest, public ::testing::WithParamInterface<OutgoingCase> {};

TEST_P(GmailOutgoingTest, TheRawSendReadsBackAsWritten)
{
    const OutgoingCase& c = GetParam();
    const MIME::OutgoingMessage message = written(c, "anna@example.com");
    const auto gmail = engine();
    gmail->sync({});
    if (c.refused) {
        expectRefused([&] { gmail->send(message, std::nullopt, {}); }, *c.refused);
        EXPECT_THAT(requestsTo("POST", "/messages/send"), ::testing::IsEmpty());
        return;
    }
    gmail->send(message, std::nullopt, {});
    const auto sends = requestsTo("POST", "/messages/send");
    ASSERT_EQ(sends.size(), 1u);
    // The field uses the URL alphabet, with - and _ in place of + and /, so it needs Base64URL
    // where the Graph test uses plain Base64. at() throws if the field is missing, which also
    // fails the test.
    const std::optional<std::string> raw = Base64URL::decode(sends[0].bodyJson().at("raw").get<std::string>());
    ASSERT_TRUE(raw.has_value());
    expectReadsAsWritten(*raw, c, message, true);
}

INSTANTIATE_TEST_SUITE_P(Table, GmailOutgoingTest, ::testing::ValuesIn(cases()), caseName);

// Graph: the MIME of a draft created from it; the JSON send refuses the same addresses.
class GraphOutgoingTest : public testing::GraphSyncTest, public ::testing::WithParamInterface<OutgoingCase> {};

TEST_P(GraphOutgoingTest, TheDraftFromMIMEReadsBackAsWritten)
{
    const OutgoingCase& c = GetParam();
    const MIME::OutgoingMessage message = written(c, "anna@example.com");
    GraphSync graph = engine();
    // Reads the request log at the moment it is called, so it must run after saveDraft. The
    // text/plain type singles out uploads of base64 MIME among the posts to this path; a request
    // without the header counts as "" and is passed over.
    const auto mimeUploads = [] {
        std::vector<std::string> bodies;
        for (const testing::FakeServer::Request& request : server->requests()) {
            if (request.method == "POST" && request.path().ends_with("/me/messages")
                && request.header("Content-Type").value_or("").starts_with("text/plain")) {
                bodies.push_back(request.body);
            }
        }
        return bodies;
    };
    if (c.refused) {
        expectRefused([&] { graph.saveDraft(message, std::nullopt, std::nullopt, {}); }, *c.refused);
        expectRefused([&] { graph.send(message, std::nullopt, {}); }, *c.refused);
        EXPECT_THAT(requestsTo("/me/messages"), ::testing::IsEmpty());
        return;
    }
    graph.saveDraft(message, std::nullopt, std::nullopt, {});
    const std::vector<std::string> uploads = mimeUploads();
    ASSERT_EQ(uploads.size(), 1u);
    const std::optional<std::string> mime = Base64::decode(uploads[0]);
    ASSERT_TRUE(mime.has_value());
    expectReadsAsWritten(*mime, c, message, true);
}

INSTANTIATE_TEST_SUITE_P(Table, GraphOutgoingTest, ::testing::ValuesIn(cases()), caseName);

}  // namespace
}  // namespace corvane
