/*
 * Drives the SMTP client through whole sessions with a scripted server on the loopback address and
 * checks both the dialogue on the wire and the error a failure turns into. There is no separate
 * connect step: `send` and `verify` open a session of their own, so a test hands over a fresh
 * client for each call. The server's first argument selects TLS from the first byte (true) or a
 * plain start that the script can upgrade with `startTLS` (false). A script has to answer in
 * protocol order, and its return closes the connection.
 */
#include "Platform/CancellationError.h"
#include "Providers/IMAP/NetworkSMTPClient.h"
#include "Providers/MailServerError.h"
#include "ScriptedSMTPServer.h"
#include "ThrownServerError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

namespace corvane {
namespace {

using testing::errorOf;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::ScriptedSMTPServer;
using SMTPSession = ScriptedSMTPServer::Session;
using namespace std::chrono_literals;

const MailCredentials login{"anna", "s3cret-pass"};

NetworkSMTPClient clientFor(const ScriptedSMTPServer& server, ServerSecurity security = ServerSecurity::tls,
    std::chrono::milliseconds limit = 5s)
{
    NetworkSMTPClient::Options options;
    options.trustRootFile = server.authorityFile();
    // All nine time limits get the same value, so a stall ends after `limit` in whichever step a
    // script causes it.
    options.limits = {limit, limit, limit, limit, limit, limit, limit, limit, limit};
    return NetworkSMTPClient(ServerEndpoint{"127.0.0.1", server.port(), security}, options);
}

// Takes the client by value, so every call uses up its own. The envelope is given apart from the
// text: the default message has no From or To header, and sender and recipients come only from the
// arguments.
void send(NetworkSMTPClient client, const std::string& raw = "Subject: hi\r\n\r\nHello.\r\n",
    std::vector<std::string> to = {"bo@example.org"}, std::stop_token stop = {})
{
    client.send(toBytes(raw), "anna@example.org", to, login, stop);
}

// The client lines that start with `command`.
std::vector<std::string> linesStartingWith(const ScriptedSMTPServer& server, const std::string& command)
{
    std::vector<std::string> result;
    for (const std::string& line : server.received()) {
        // SMTP lines carry no tag, so the command stands at the very start. The log also holds the
        // lines of the message, so a text line that begins with `command` would be counted too.
        if (line.starts_with(command)) {
            result.push_back(line);
        }
    }
    return result;
}

void answerQuit(SMTPSession& session)
{
    // Answers only if the QUIT really comes; a client that hangs up without it just ends the
    // script.
    if (session.expect("QUIT")) {
        session.send("221 2.0.0 Bye\r\n");
    }
}

TEST(NetworkSMTPClientTest, UpgradesWithSTARTTLSSaysEHLOAgainAndSubmitsTheEnvelopeInOrder)
{
    ScriptedSMTPServer server(false, [](SMTPSession& session) {
        session.send("220 scripted.test ESMTP\r\n");
        // AUTH offered in plain text only: the client must go by what it hears under TLS.
        session.expect("EHLO");
        // This offer differs from the one under TLS on purpose: it names LOGIN only, while the
        // later one adds PLAIN. The "AUTH PLAIN" expected below shows that the client used the
        // second answer.
        session.send("250-scripted.test\r\n250-AUTH LOGIN\r\n250 STARTTLS\r\n");
        session.expect("STARTTLS");
        session.send("220 2.0.0 Ready to start TLS\r\n");
        // After the 220 both sides must start the handshake at once. If it fails there is no
        // channel left to talk on, and the script ends.
        if (!session.startTLS()) {
            return;
        }
        // What the server said before TLS could have been altered on the way, so SMTP has the
        // client forget it and ask again.
        session.expect("EHLO");
        session.send("250-scripted.test\r\n250 AUTH PLAIN LOGIN\r\n");
        session.expect("AUTH");
        session.send("235 2.7.0 Authentication successful\r\n");
        // Covers the dialogue from MAIL FROM to the lone dot. The answer to that dot is left to
        // the script, because it decides whether the message counts as accepted.
        session.acceptUntilFinalDot();
        session.send("250 2.0.0 Queued\r\n");
        answerQuit(session);
    });
    // The second text line is a lone dot; sent unchanged, it would end the message before "last".
    // The recipients are in no alphabetical order, so sorting them would show in the log.
    send(clientFor(server, ServerSecurity::starttls), "Subject: hi\r\n\r\n.leading dot\r\n.\r\nlast\r\n",
        {"cy@example.org", "bo@example.org", "dee@example.net"});

    const auto received = server.received();
    const auto data = std::find(received.begin(), received.end(), "DATA");
    // Without a DATA line `data + 1` would point past the end, so the test must stop here.
    ASSERT_NE(data, received.end());
    const std::vector<std::string> commands(received.begin(), data + 1);
    // Nine lines: EHLO, STARTTLS, EHLO, AUTH, MAIL, three RCPT and DATA. The check also guards the
    // indexes used below.
    ASSERT_EQ(commands.size(), 9u);
    EXPECT_EQ(commands[0], "EHLO [127.0.0.1]");
    EXPECT_EQ(commands[1], "STARTTLS");
    EXPECT_EQ(commands[2], "EHLO [127.0.0.1]");
    EXPECT_TRUE(commands[3].starts_with("AUTH PLAIN ")) << commands[3];
    EXPECT_THAT(std::vector(commands.begin() + 4, commands.end()),
        ElementsAre("MAIL FROM:<anna@example.org>", "RCPT TO:<cy@example.org>", "RCPT TO:<bo@example.org>",
            "RCPT TO:<dee@example.net>", "DATA"));
    // Dot-stuffed on the wire, and no empty line added before the final dot.
    EXPECT_THAT(std::vector(data + 1, received.end()),
        ElementsAre("Subject: hi", "", "..leading dot", "..", "last", ".", "QUIT"));
}

TEST(NetworkSMTPClientTest, AServerWithoutSTARTTLSNeverHearsTheLogin)
{
    // The server offers a login but no STARTTLS. The client must give up rather than send the
    // password in plain text, both when it submits and when it only verifies the login.
    ScriptedSMTPServer server(false, [](SMTPSession& session) {
        session.send("220 scripted.test ESMTP\r\n");
        session.expect("EHLO");
        session.send("250-scripted.test\r\n250 AUTH PLAIN LOGIN\r\n");
        answerQuit(session);
    });
    EXPECT_EQ(errorOf([&] { send(clientFor(server, ServerSecurity::starttls)); }),
        MailServerError::tlsNotOffered("127.0.0.1"));
    EXPECT_EQ(errorOf([&] { clientFor(server, ServerSecurity::starttls).verify(login); }),
        MailServerError::tlsNotOffered("127.0.0.1"));
    EXPECT_THAT(linesStartingWith(server, "AUTH"), IsEmpty());
    EXPECT_THAT(linesStartingWith(server, "MAIL"), IsEmpty());
}

TEST(NetworkSMTPClientTest, PlainTextBehindTheSTARTTLSAnswerEndsTheSession)
{
    ScriptedSMTPServer server(false, [](SMTPSession& session) {
        session.send("220 scripted.test ESMTP\r\n");
        session.expect("EHLO");
        session.send("250-scripted.test\r\n250-STARTTLS\r\n250 AUTH PLAIN\r\n");
        session.expect("STARTTLS");
        // Whoever sits on the path answers the client's next command before TLS begins.
        session.send("220 2.0.0 Ready to start TLS\r\n250-scripted.test\r\n250 AUTH PLAIN\r\n");
        session.waitForClose();
    });
    // The extra lines arrived unencrypted together with the 220. Left in the read buffer, they
    // would pass for the answer to the EHLO sent under TLS, so input that is already waiting at
    // this point has to be an error.
    EXPECT_EQ(errorOf([&] { send(clientFor(server, ServerSecurity::starttls)); }),
        MailServerError::protocolError("STARTTLS"));
    EXPECT_THAT(linesStartingWith(server, "AUTH"), IsEmpty());
}

TEST(NetworkSMTPClientTest, ALostConnectionOrSilenceBeforeOrAfterTheFinalDotIsTransient)
{
    struct Case {
        const char* name;
        ScriptedSMTPServer::Script script;
    };
    // In none of these cases did the server give a verdict on the message, so none may end as
    // `rejected`. After the final dot the client cannot even know whether the message was queued.
    // Scripts that return drop the connection, while `waitForClose` keeps it open and silent.
    const std::vector<Case> cases{
        {"dropped after the final dot",
            [](SMTPSession& session) {
                session.greetAndLogIn();
                session.acceptUntilFinalDot();
            }},
        {"silent after the final dot",
            [](SMTPSession& session) {
                session.greetAndLogIn();
                session.acceptUntilFinalDot();
                session.waitForClose();
            }},
        {"silent at RCPT TO",
            [](SMTPSession& session) {
                session.greetAndLogIn();
                session.expect("MAIL");
                session.send("250 OK\r\n");
                session.waitForClose();
            }},
        {"dropped at MAIL FROM",
            [](SMTPSession& session) {
                session.greetAndLogIn();
                session.expect("MAIL");
            }},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        ScriptedSMTPServer server(true, entry.script);
        const auto start = std::chrono::steady_clock::now();
        // The silent cases end through the limit of 300 ms, the dropped ones as soon as the
        // connection closes.
        EXPECT_EQ(errorOf([&] { send(clientFor(server, ServerSecurity::tls, 300ms)); }),
            MailServerError::unreachable("127.0.0.1"));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    }
}

TEST(NetworkSMTPClientTest, AServerThatTurnsUsAwayAtTheGreetingIsTriedAgainLater)
{
    // Both the temporary 421 and the permanent 554 must give `other`: at the greeting the server
    // has not seen the message, so even a 5xx is no refusal of it.
    for (const char* greeting : {"421 4.3.2 Shutting down\r\n", "554 5.3.2 No service here\r\n"}) {
        SCOPED_TRACE(greeting);
        ScriptedSMTPServer server(true, [&](SMTPSession& session) { session.send(greeting); });
        const MailServerError error = errorOf([&] { send(clientFor(server)); });
        EXPECT_EQ(error.kind(), MailServerError::Case::other);
        EXPECT_THAT(server.received(), IsEmpty());
    }
}

TEST(NetworkSMTPClientTest, ASubmissionStandsWhenTheServerThenHangsUp)
{
    // The script hangs up after the 250 instead of answering QUIT. The message is already accepted
    // by then; an error now would lead a caller to submit it a second time.
    ScriptedSMTPServer server(true, [](SMTPSession& session) {
        session.greetAndLogIn();
        session.acceptUntilFinalDot();
        session.send("250 2.0.0 Queued\r\n");
    });
    EXPECT_NO_THROW(send(clientFor(server)));
}

TEST(NetworkSMTPClientTest, ABadEnvelopeAddressIsRefusedBeforeAnythingIsSent)
{
    // A complete, willing server, so that a bad address which slipped through would be submitted
    // and the case would fail.
    ScriptedSMTPServer server(true, [](SMTPSession& session) {
        session.greetAndLogIn();
        session.acceptUntilFinalDot();
        session.send("250 2.0.0 Queued\r\n");
        answerQuit(session);
    });
    struct Case {
        const char* name;
        std::string from;
        std::vector<std::string> to;
        MailServerError expected;
    };
    const MailServerError badSender = MailServerError::rejected("invalid sender address");
    const MailServerError badRecipient = MailServerError::rejected("invalid recipient address");
    // The addresses go between angle brackets in a command line. With the CRLF sender, MAIL FROM
    // would close early and a second RCPT TO would follow. One bad recipient refuses the whole
    // message, even beside a good one. The explicit length 16 keeps the NUL and the "x" behind it
    // in the string, and 250 + 6 = 256 characters are too long.
    const std::vector<Case> cases{
        {"empty sender", "", {"bo@example.org"}, badSender},
        {"CRLF in the sender", "anna@example.org>\r\nRCPT TO:<x@evil.test", {"bo@example.org"}, badSender},
        {"bracket in the sender", "anna@example.org> SIZE=1", {"bo@example.org"}, badSender},
        {"space in a recipient", "anna@example.org", {"bo@example.org", "cy @example.org"}, badRecipient},
        {"LF in a recipient", "anna@example.org", {"bo@example.org\nDATA"}, badRecipient},
        {"NUL in a recipient", "anna@example.org", {std::string("bo@example.org\0x", 16)}, badRecipient},
        {"tab in a recipient", "anna@example.org", {"bo@\texample.org"}, badRecipient},
        {"angle bracket in a recipient", "anna@example.org", {"<bo@example.org>"}, badRecipient},
        {"overlong recipient", "anna@example.org", {std::string(250, 'a') + "@x.org"}, badRecipient},
        {"empty recipient", "anna@example.org", {""}, badRecipient},
        {"no recipients", "anna@example.org", {}, MailServerError::rejected("no recipients")},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(
            errorOf([&] { clientFor(server).send(toBytes("Subject: x\r\n\r\nx\r\n"), entry.from, entry.to, login); }),
            entry.expected);
    }
    // No connection was even opened: the addresses are checked before the client dials.
    EXPECT_EQ(server.connections(), 0);
    // At the limit and with every printable character still goes out.
    EXPECT_NO_THROW(send(clientFor(server), "Subject: x\r\n\r\nx\r\n", {std::string(247, 'a') + "@x.org"}));
    EXPECT_EQ(server.connections(), 1);
}

TEST(NetworkSMTPClientTest, AStopRequestEndsAWaitingSend)
{
    // Tells the test that the client has sent MAIL and now waits for the reply, which is more
    // exact than a sleep. It is declared before the server because the script uses it, and it can
    // be set only once, so the script must serve a single connection.
    std::promise<void> waiting;
    ScriptedSMTPServer server(true, [&](SMTPSession& session) {
        session.greetAndLogIn();
        session.expect("MAIL");
        waiting.set_value();
        session.waitForClose();
    });
    std::stop_source stop;
    // `send` blocks, so it runs on its own thread. Its limit of 60 seconds is far above the 5
    // allowed below, which leaves the stop request as the only thing that can end it in time.
    auto sent = std::async(std::launch::async,
        [&] { send(clientFor(server, ServerSecurity::tls, 60s), "x\r\n", {"bo@example.org"}, stop.get_token()); });
    waiting.get_future().wait();
    const auto start = std::chrono::steady_clock::now();
    stop.request_stop();
    // `get` rethrows in this thread what `send` threw in the other one.
    EXPECT_THROW(sent.get(), CancellationError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

}  // namespace
}  // namespace corvane
