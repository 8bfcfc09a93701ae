/*
 * Exercises NetworkIMAPClient against a real Dovecot server on loopback addresses: login and TLS
 * failures, folders, headers, resync, flags, moves, bodies, appends and idle. One server runs for
 * the whole suite and its mailboxes are not emptied between tests, so tests that store mail use a
 * mailbox of their own or find their message by its Message-ID. State is set up through the
 * server's own tools, changed or read through the client, and checked through the client, doveadm
 * or the raw protocol log. That log is shared too, so a test that looks for the absence of a
 * command clears it first.
 */
#include "DovecotServer.h"
#include "Platform/CancellationError.h"
#include "Providers/IMAP/NetworkIMAPClient.h"
#include "Providers/MailServerError.h"
#include "StopAfter.h"
#include "TestPaths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace corvane {
namespace {

using std::chrono::steady_clock;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

class IMAPClientE2ETest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new testing::DovecotServer(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    // The options the clients here start from; a test that needs another trust root changes its
    // own copy.
    static NetworkIMAPClient::Options options()
    {
        NetworkIMAPClient::Options result;
        result.trustRootFile = server->caFile();
        // Far longer than the idle tests wait, so no renewal falls within a test and an event must
        // come from the server's push.
        result.idle.renewal = std::chrono::seconds(285);
        // A marker in place of a real conversion: "<p>Hej" becomes "text of <p>Hej". Text that a
        // message carries itself must come out without this prefix.
        result.plainTextFromHTML = [](std::string_view html) { return "text of " + std::string(html.substr(0, 6)); };
        return result;
    }

    // Builds a client without connecting it. The default options are evaluated at each call, so
    // they use the CA file of the server that is running then.
    static std::unique_ptr<NetworkIMAPClient> client(std::string host = "localhost",
        ServerSecurity security = ServerSecurity::tls, std::optional<std::uint16_t> port = std::nullopt,
        NetworkIMAPClient::Options clientOptions = options())
    {
        // An explicit port wins; otherwise the security decides. With starttls and no port, for
        // instance, the client gets the server's startTLSPort().
        const std::uint16_t chosen
            = port.value_or(security == ServerSecurity::tls ? server->implicitTLSPort() : server->startTLSPort());
        return std::make_unique<NetworkIMAPClient>(ServerEndpoint{host, chosen, security}, std::move(clientOptions));
    }

    static std::unique_ptr<NetworkIMAPClient> connected()
    {
        auto result = client();
        result->connect({server->user(), server->password()});
        return result;
    }

    // Returns the error of a connection that must fail, so that callers can compare its exact
    // kind. If the connection succeeds, the failure is recorded and other("none") is returned,
    // which matches none of the errors expected here. Exceptions of other types pass through.
    static MailServerError connectError(NetworkIMAPClient& target, MailCredentials credentials)
    {
        try {
            target.connect(credentials);
        } catch (const MailServerError& error) {
            return error;
        }
        ADD_FAILURE() << "connect succeeded";
        return MailServerError::other("none");
    }

    static std::string message(const std::string& subject, const std::string& extraHeaders = {})
    {
        return "From: Sender <sender@example.org>\r\nTo: anna@example.org\r\nSubject: " + subject
            + "\r\nDate: Tue, 4 Mar 2025 10:00:00 +0100\r\nMessage-ID: <" + subject + "@example.org>\r\n" + extraHeaders
            + "\r\nHello.\r\n";
    }

    static testing::DovecotServer* server;
};

testing::DovecotServer* IMAPClientE2ETest::server = nullptr;

TEST_F(IMAPClientE2ETest, ListsFoldersWithSpecialUseRoles)
{
    auto imap = connected();
    EXPECT_TRUE(imap->supportsCondStore());
    EXPECT_TRUE(imap->supportsQResync());
    EXPECT_TRUE(imap->supportsMove());
    const auto folders = imap->listFolders();
    // A missing folder gives an empty role instead of dereferencing end(), so the comparison fails
    // with a readable message.
    const auto role = [&](const std::string& path) {
        const auto found = std::find_if(folders.begin(), folders.end(), [&](const auto& f) { return f.path == path; });
        return found == folders.end() ? std::optional<MailboxRole>() : found->role;
    };
    EXPECT_EQ(role("INBOX"), MailboxRole::inbox);
    EXPECT_EQ(role("Sent"), MailboxRole::sent);
    EXPECT_EQ(role("Drafts"), MailboxRole::drafts);
    EXPECT_EQ(role("Trash"), MailboxRole::trash);
    EXPECT_EQ(role("Junk"), MailboxRole::spam);
    EXPECT_EQ(role("Archive"), MailboxRole::archive);
    for (const auto& folder : folders) {
        EXPECT_EQ(folder.delimiter, "/");
    }
    // The protocol requires QRESYNC to be enabled in a session before a select may use it, so the
    // client has to ask for it up front.
    EXPECT_THAT(server->rawlog(), HasSubstr("ENABLE QRESYNC CONDSTORE"));
}

TEST_F(IMAPClientE2ETest, FetchesTheHeadersOfABatchWithReferencesAndListUnsubscribe)
{
    std::vector<std::string> messages;
    // The References and List-Unsubscribe headers are folded over two lines. Unfolding drops the
    // line break and keeps the space, so ">,\r\n <mailto:u-7" must be read as ">, <mailto:u-7".
    for (int i = 0; i < 250; ++i) {
        const std::string n = std::to_string(i);
        messages.push_back(message("bulk-" + n,
            "References: <root-" + n + "@example.org>\r\n <parent-" + n
                + "@example.org>\r\nList-Unsubscribe: <https://example.org/u/" + n + ">,\r\n <mailto:u-" + n
                + "@example.org>\r\nList-Unsubscribe-Post: List-Unsubscribe=One-Click\r\n"));
    }
    server->saveAll("Bulk", messages);

    auto imap = connected();
    const IMAPSelection selection = imap->select("Bulk", true);
    EXPECT_EQ(selection.messageCount, 250);
    EXPECT_TRUE(selection.highestModSeq.has_value());
    const auto uids = imap->allUIDs();
    ASSERT_EQ(uids.size(), 250u);
    const auto headers = imap->headers(uids);
    ASSERT_EQ(headers.size(), 250u);
    // Messages get ascending UIDs in the order they were saved, so index 7 must be bulk-7. This
    // also catches answers that are put together with the wrong UID in a large batch.
    for (std::size_t i = 0; i < headers.size(); ++i) {
        const std::string n = std::to_string(i);
        const IMAPHeader& header = headers[i];
        EXPECT_EQ(header.uid, uids[i]);
        EXPECT_EQ(header.subject, "bulk-" + n);
        EXPECT_EQ(header.messageId, "<bulk-" + n + "@example.org>");
        EXPECT_EQ(header.references,
            (std::vector<std::string>{"<root-" + n + "@example.org>", "<parent-" + n + "@example.org>"}));
        EXPECT_EQ(header.listUnsubscribe, "<https://example.org/u/" + n + ">, <mailto:u-" + n + "@example.org>");
        EXPECT_EQ(header.listUnsubscribePost, "List-Unsubscribe=One-Click");
        ASSERT_TRUE(header.from.has_value());
        EXPECT_EQ(header.from->address, "sender@example.org");
        EXPECT_EQ(header.from->name, "Sender");
        EXPECT_FALSE(header.flags.seen);
    }
    // Headers are fetched as a peek.
    EXPECT_FALSE(imap->flags({uids.front()}, std::nullopt).at(uids.front()).seen);
}

TEST_F(IMAPClientE2ETest, QuickResyncReportsVanishedAndChangedFlagsWithoutAFlagFetch)
{
    server->saveAll("Resync", {message("r1"), message("r2"), message("r3")});
    IMAPSelection before;
    std::vector<std::uint32_t> uids;
    {
        // The first session only notes the state to resume from. It ends before the mailbox
        // changes, so the changes can't reach the client as live updates and must come from the
        // resync.
        auto imap = connected();
        before = imap->select("Resync", true);
        uids = imap->allUIDs();
        imap->disconnect();
    }
    ASSERT_EQ(uids.size(), 3u);
    ASSERT_TRUE(before.highestModSeq);
    // The three messages cover the three cases: r1 is removed, r3 is flagged and r2 is left alone.
    server->doveadm({"expunge", "-u", server->user(), "mailbox", "Resync", "uid", std::to_string(uids[0])});
    server->doveadm(
        {"flags", "add", "-u", server->user(), "\\Flagged", "mailbox", "Resync", "uid", std::to_string(uids[2])});
    // Drops the first session's commands; its ENABLE line would otherwise satisfy the check below
    // for the second session.
    server->clearRawlog();

    auto imap = connected();
    // Resuming needs both values from the first session: the UIDVALIDITY shows that the UIDs still
    // mean the same messages, and the mod-sequence tells the server where to start.
    const IMAPResync resync = imap->selectResync("Resync", before.uidValidity, *before.highestModSeq);
    EXPECT_EQ(resync.selection.uidValidity, before.uidValidity);
    EXPECT_EQ(resync.selection.messageCount, 2);
    EXPECT_EQ(resync.vanished, (std::set<std::uint32_t>{uids[0]}));
    // An assertion that ends the test, because at() on the next line would throw if the UID were
    // absent.
    ASSERT_TRUE(resync.changedFlags.contains(uids[2]));
    EXPECT_TRUE(resync.changedFlags.at(uids[2]).flagged);
    EXPECT_FALSE(resync.changedFlags.contains(uids[1]));
    imap->disconnect();
    const std::string log = server->rawlog();
    EXPECT_THAT(log, HasSubstr("ENABLE QRESYNC CONDSTORE"));
    EXPECT_THAT(log, HasSubstr("SELECT \"Resync\" (QRESYNC (" + std::to_string(before.uidValidity)));
    // The changed flags came with the select; the client fetched none.
    EXPECT_THAT(log, Not(HasSubstr(" UID FETCH ")));
    // The form in which a QRESYNC select reports messages that were removed before it.
    EXPECT_THAT(log, HasSubstr("VANISHED (EARLIER)"));
}

TEST_F(IMAPClientE2ETest, FlagsChangedSinceAModSequence)
{
    server->saveAll("Changes", {message("c1"), message("c2")});
    auto imap = connected();
    const IMAPSelection selection = imap->select("Changes", true);
    const auto uids = imap->allUIDs();
    // The values after the UID are seen, flagged and answered: true sets the flag, false clears it
    // and nullopt leaves it as it is. The second store below therefore clears seen, sets answered
    // and keeps flagged.
    imap->store(uids[1], true, true, std::nullopt);
    // The mod-sequence is from before the store, so only the message changed since then comes
    // back, and the untouched one is left out.
    const auto changed = imap->flags(uids, selection.highestModSeq);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_TRUE(changed.at(uids[1]).seen);
    EXPECT_TRUE(changed.at(uids[1]).flagged);
    imap->store(uids[1], false, std::nullopt, true);
    // Without a mod-sequence the flags of all the given UIDs are returned, changed or not.
    const auto all = imap->flags(uids, std::nullopt);
    EXPECT_EQ(all.at(uids[1]), (IMAPFlags{.flagged = true, .answered = true}));
    EXPECT_EQ(all.at(uids[0]), IMAPFlags{});
}

TEST_F(IMAPClientE2ETest, MoveReturnsTheCopyUIDThatTheServerShows)
{
    server->saveAll("MoveFrom", {message("m1"), message("m2")});
    server->doveadm({"mailbox", "create", "-u", server->user(), "MoveTo"});
    auto imap = connected();
    imap->select("MoveFrom", false);
    const auto uids = imap->allUIDs();
    // The result names the message's place in the target mailbox. It is held against a fresh
    // select for the UIDVALIDITY and against doveadm for the UID.
    const auto moved = imap->move(uids[1], "MoveTo");
    ASSERT_TRUE(moved.has_value());
    // The searches below work on the selected mailbox, so they look in MoveTo from here on.
    const IMAPSelection destination = imap->select("MoveTo", false);
    EXPECT_EQ(moved->uidValidity, destination.uidValidity);
    EXPECT_EQ(server->uids("MoveTo"), std::vector<std::uint32_t>{moved->uid});
    EXPECT_EQ(server->uids("MoveFrom"), std::vector<std::uint32_t>{uids[0]});
    EXPECT_EQ(imap->search("<m2@example.org>"), std::vector<std::uint32_t>{moved->uid});
    EXPECT_TRUE(imap->search("<nothing@example.org>").empty());
}

TEST_F(IMAPClientE2ETest, BodyGivesTextHTMLAndAttachmentBytesAndLeavesTheMessageUnseen)
{
    // The same bytes as the base64 part below, final newline included; the client must hand them
    // back decoded.
    const std::string pdf = "%PDF-1.4 test bytes\n";
    // The outer multipart has two parts: the alternative with text and HTML is 1 and the PDF is 2,
    // hence the part id "2" below. The plain text is Latin-1 in quoted-printable, so =E5 has to
    // become U+00E5 in UTF-8.
    server->save("INBOX",
        "From: a@example.org\r\nSubject: alternative\r\nMessage-ID: <alt@example.org>\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=outer\r\n\r\n"
        "--outer\r\nContent-Type: multipart/alternative; boundary=inner\r\n\r\n"
        "--inner\r\nContent-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
        "Hej d=E5!\r\n"
        "--inner\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>Hej då!</p>\r\n"
        "--inner--\r\n"
        "--outer\r\nContent-Type: application/pdf; name=report.pdf\r\nContent-Disposition: attachment; "
        "filename=report.pdf\r\nContent-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQgdGVzdCBieXRlcwo=\r\n"
        "--outer--\r\n");
    auto imap = connected();
    imap->select("INBOX", false);
    const auto uids = imap->search("<alt@example.org>");
    ASSERT_EQ(uids.size(), 1u);
    const IMAPBody body = imap->body(uids[0]);
    // The line break before a boundary belongs to the boundary, so the text ends at the
    // exclamation mark. The message has a plain part, so the HTML converter's prefix must not
    // appear.
    EXPECT_EQ(body.text, "Hej d\u00e5!");
    EXPECT_THAT(body.html.value_or(""), HasSubstr("<p>Hej d\u00e5!</p>"));
    ASSERT_EQ(body.attachments.size(), 1u);
    EXPECT_EQ(body.attachments[0].filename, "report.pdf");
    EXPECT_EQ(body.attachments[0].mimeType, "application/pdf");
    EXPECT_EQ(body.attachments[0].partId, "2");
    EXPECT_EQ(body.attachments[0].data, toBytes(pdf));
    EXPECT_FALSE(imap->flags(uids, std::nullopt).at(uids[0]).seen);
    // The header fetch lists the attachment as well, and must use the same part id as the body.
    const auto header = imap->headers(uids);
    ASSERT_EQ(header.size(), 1u);
    ASSERT_EQ(header[0].attachments.size(), 1u);
    EXPECT_EQ(header[0].attachments[0].partId, "2");

    EXPECT_THROW(
        {
            try {
                // No message in this small mailbox has such a high UID. The inner handler checks
                // the exact error and throws it again, so that the outer check still sees it.
                imap->body(999999);
            } catch (const MailServerError& error) {
                EXPECT_EQ(error, MailServerError::other("message missing"));
                throw;
            }
        },
        MailServerError);
}

// Mail as other clients write it, through the server's ENVELOPE and BODYSTRUCTURE and through
// our decoding of the whole message.
TEST_F(IMAPClientE2ETest, ReadsSendersBodiesAndFileNamesAsOtherClientsWriteThem)
{
    // Read in binary mode, so line breaks and non-ASCII bytes reach the server as they are in the
    // fixture.
    const auto fixture = [](const std::string& name) {
        std::ifstream file(testing::sourcePath("tests/fixtures/incoming-mail/" + name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    server->doveadm({"mailbox", "create", "-u", server->user(), "Incoming"});
    for (const char* name : {"from-name-poses-as-address.eml", "from-without-address.eml", "from-empty-brackets.eml",
             "attachment-name-rfc2047.eml", "attachment-name-rfc2231.eml", "text-without-subtype.eml",
             "boundary-rfc2231.eml"}) {
        server->save("Incoming", fixture(name));
    }
    auto imap = connected();
    imap->select("Incoming", false);
    // Keyed by subject, which tells the fixtures apart regardless of their order or UIDs.
    std::map<std::string, IMAPHeader> headers;
    for (const IMAPHeader& header : imap->headers(imap->allUIDs())) {
        headers[header.subject] = header;
    }
    const auto filenames = [](const std::vector<GmailMapping::AttachmentInfo>& attachments) {
        std::vector<std::string> names;
        for (const auto& attachment : attachments) {
            names.push_back(attachment.filename);
        }
        return names;
    };

    ASSERT_TRUE(headers["poses"].from);
    EXPECT_EQ(headers["poses"].from->address, "evil@attacker.example");
    EXPECT_EQ(headers["poses"].from->name, "support@bank.example, ");
    EXPECT_EQ(headers["poses"].replyTo, (std::vector<EmailAddress>{{"x<support@bank.example>", "evil@attacker.example"}}));
    // A From header without a usable address gives no sender at all, not one with an empty
    // address. The streamed address is evaluated only when the check fails, which is when from has
    // a value.
    EXPECT_FALSE(headers["noaddress"].from) << headers["noaddress"].from->address;
    EXPECT_FALSE(headers["emptybrackets"].from) << headers["emptybrackets"].from->address;

    const std::vector<std::string> names2047{"\u00c4rende p\u00e5sk 2025.pdf"};
    const std::vector<std::string> names2231{"foto r\u00f6d.png", "l\u00e5ng rapport om \u00e5ret.pdf"};
    EXPECT_EQ(filenames(headers["name2047"].attachments), names2047);
    EXPECT_EQ(filenames(headers["name2231"].attachments), names2231);
    EXPECT_EQ(filenames(imap->body(headers["name2047"].uid).attachments), names2047);
    EXPECT_EQ(filenames(imap->body(headers["name2231"].uid).attachments), names2231);
    // A text part that names no subtype is read as plain text, with its final line break kept.
    EXPECT_EQ(imap->body(headers["nosubtype"].uid).text, "Text utan undertyp.\r\n");
    EXPECT_EQ(imap->body(headers["boundary2231"].uid).text, "Plain in pieces.");
}

TEST_F(IMAPClientE2ETest, AppendsDeletesAndManagesFolders)
{
    auto imap = connected();
    imap->createFolder("Work");
    // The last argument marks the appended copy as seen; appendDraft sets seen and draft by
    // itself, as the flags below show.
    imap->append("Work", toBytes(message("appended")), true);
    imap->appendDraft("Work", toBytes(message("draft")));
    imap->select("Work", false);
    auto uids = imap->allUIDs();
    ASSERT_EQ(uids.size(), 2u);
    const auto flags = imap->flags(uids, std::nullopt);
    EXPECT_EQ(flags.at(uids[0]), IMAPFlags{.seen = true});
    EXPECT_EQ(flags.at(uids[1]), (IMAPFlags{.seen = true, .draft = true}));
    // Acts on the selected mailbox and must take the given UID alone: the draft next to it stays.
    imap->remove({uids[0]});
    EXPECT_EQ(imap->allUIDs(), std::vector<std::uint32_t>{uids[1]});
    // Leaves Work before it is renamed, so the session does not have a mailbox selected whose name
    // is about to go.
    imap->select("INBOX", false);
    imap->renameFolder("Work", "Archive/Work");
    auto folders = imap->listFolders();
    // Captures folders by reference, so after the list is fetched again the same helper checks the
    // new one.
    const auto has = [&](const std::string& path) {
        return std::any_of(folders.begin(), folders.end(), [&](const auto& f) { return f.path == path; });
    };
    EXPECT_TRUE(has("Archive/Work"));
    EXPECT_FALSE(has("Work"));
    imap->deleteFolder("Archive/Work");
    folders = imap->listFolders();
    EXPECT_FALSE(has("Archive/Work"));
    EXPECT_THROW(imap->select("Archive/Work", false), MailServerError);
}

TEST_F(IMAPClientE2ETest, StartTLSConnectsAndLogsIn)
{
    auto imap = client("localhost", ServerSecurity::starttls);
    imap->connect({server->user(), server->password()});
    // A valid UIDVALIDITY is never zero in IMAP, so a nonzero value shows that the answer to the
    // select was read after the switch to TLS.
    EXPECT_EQ(imap->select("INBOX", false).uidValidity != 0, true);
}

TEST_F(IMAPClientE2ETest, RefusedLoginsAndUntrustedCertificatesAreClassified)
{
    auto wrongPassword = client();
    EXPECT_EQ(connectError(*wrongPassword, {server->user(), "wrong"}), MailServerError::wrongPassword());
    // A client whose login was refused has no session to work with, so a later call must throw.
    EXPECT_THROW(wrongPassword->select("INBOX", false), MailServerError);

    // A trusted certificate made out for another name is told apart from an untrusted one.
    auto otherName = client("127.0.0.2");
    EXPECT_EQ(
        connectError(*otherName, {server->user(), server->password()}), MailServerError::certificateName("127.0.0.2"));

    // The server and its certificate are unchanged; this client trusts another authority.
    auto untrustedOptions = options();
    untrustedOptions.trustRootFile = server->otherCAFile();
    auto untrusted = client("localhost", ServerSecurity::tls, std::nullopt, untrustedOptions);
    EXPECT_EQ(
        connectError(*untrusted, {server->user(), server->password()}), MailServerError::certificate("localhost"));

    // The system store does not know the test CA either.
    auto systemOptions = options();
    systemOptions.trustRootFile.reset();
    auto system = client("localhost", ServerSecurity::tls, std::nullopt, systemOptions);
    EXPECT_EQ(connectError(*system, {server->user(), server->password()}), MailServerError::certificate("localhost"));

    // The test needs a port where nothing is expected to listen: 1, or 2 if the plain port happens
    // to be 1.
    auto unreachable = client("127.0.0.1", ServerSecurity::tls, server->plainPort() == 1 ? 2 : 1);
    EXPECT_EQ(
        connectError(*unreachable, {server->user(), server->password()}), MailServerError::unreachable("127.0.0.1"));
}

TEST_F(IMAPClientE2ETest, StartTLSEndpointWithoutStartTLSFailsBeforeAnyLogin)
{
    // Earlier tests logged in on the same server, and their LOGIN commands would fail the checks
    // for absence below.
    server->clearRawlog();
    auto imap = client("127.0.0.3", ServerSecurity::starttls, server->plainPort());
    EXPECT_EQ(connectError(*imap, {server->user(), server->password()}), MailServerError::tlsNotOffered("127.0.0.3"));
    const std::string log = server->rawlog();
    // Shows that the client did talk to the server, so the missing LOGIN is not just an empty log.
    EXPECT_THAT(log, HasSubstr("CAPABILITY"));
    EXPECT_THAT(log, Not(HasSubstr("LOGIN ")));
    EXPECT_THAT(log, Not(HasSubstr(server->password())));
}

TEST_F(IMAPClientE2ETest, IdleReportsChangesAndClosesWhenKicked)
{
    server->doveadm({"mailbox", "create", "-u", server->user(), "Watched"});
    auto imap = connected();
    auto events = imap->idle("Watched");
    // The session is idling once the server logged the IDLE command.
    const auto idling = steady_clock::now() + std::chrono::seconds(10);
    while (server->rawlog().find("IDLE") == std::string::npos && steady_clock::now() < idling) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto saved = steady_clock::now();
    server->save("Watched", message("new-while-idle"));
    // The token limits the calls to next below, so a missing event ends in a failed check and not
    // in a hanging test.
    const testing::StopAfter timeout(std::chrono::seconds(10));
    EXPECT_EQ(events->next(timeout.token()), IMAPIdleEvent::changed);
    // With a renewal interval of 285 seconds, an event within three seconds must have been pushed
    // by the server.
    EXPECT_LT(steady_clock::now() - saved, std::chrono::seconds(3));

    // Ends the user's sessions from the server's side, which the client has to report as an event
    // of its own.
    server->doveadm({"kick", server->user()});
    std::optional<IMAPIdleEvent> event;
    // Further changes may be reported before the close, so they are skipped. If the time runs out,
    // next returns nullopt, which ends the loop and fails the check.
    do {
        event = events->next(timeout.token());
    } while (event == IMAPIdleEvent::changed);
    EXPECT_EQ(event, IMAPIdleEvent::closed);
}

TEST_F(IMAPClientE2ETest, ACancelledIdleReturnsAtOnce)
{
    auto imap = connected();
    auto events = imap->idle("INBOX");
    std::stop_source cancel;
    // Cancels from another thread while this one is blocked in next; the pause gives next time to
    // start waiting. The thread is joined at the end of the test, before the stop source it uses
    // is destroyed.
    std::jthread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel.request_stop();
    });
    const auto start = steady_clock::now();
    // An empty result means the wait was cancelled, as opposed to closed, which means the server
    // ended the session.
    EXPECT_EQ(events->next(cancel.get_token()), std::nullopt);
    // The canceller's 200 ms are part of this second, so about 800 ms remain for the return
    // itself.
    EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(1));
    const auto disconnectStart = steady_clock::now();
    // The event source goes before the connection it came from. Neither step may wait for the idle
    // period to run out.
    events.reset();
    imap->disconnect();
    EXPECT_LT(steady_clock::now() - disconnectStart, std::chrono::seconds(1));
}

}  // namespace
}  // namespace corvane
