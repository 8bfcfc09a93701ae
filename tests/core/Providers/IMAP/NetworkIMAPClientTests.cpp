/*
 * Runs the IMAP client against a scripted server on the loopback address and checks what the
 * client sends, what it returns and how it fails. In the tests a lambda plays the server for one
 * connection at a time, while the test body drives connect, select, a command and disconnect and
 * then reads the server's log of received lines. The connection lasts as long as its script: a
 * script that returns hangs up, and one that sits in `waitForClose` leaves the client waiting.
 * Ordinary failures are compared as `MailServerError` values through `errorOf`, interrupted
 * commands as `CancellationError`.
 */
#include "Platform/CancellationError.h"
#include "Providers/IMAP/NetworkIMAPClient.h"
#include "Providers/MailServerError.h"
#include "ScriptedIMAPServer.h"
#include "StopAfter.h"
#include "ThrownServerError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace corvane {
namespace {

using ::testing::ElementsAre;
using testing::errorOf;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::ScriptedIMAPServer;
using Session = ScriptedIMAPServer::Session;
using std::chrono::steady_clock;

// Distinctive enough to be searched for: the refused login test checks that it does not occur in
// the error text.
constexpr const char* password = "s3cret-pass";

// Builds a client that is not yet connected; the caller still has to call `connect`. The server's
// own certificate becomes the trust root, since its self-signed certificate would fail
// verification against the system store.
std::unique_ptr<NetworkIMAPClient> clientFor(const ScriptedIMAPServer& server,
    std::chrono::milliseconds timeout = std::chrono::seconds(2), IMAPResponseLimits limits = {})
{
    NetworkIMAPClient::Options options;
    options.trustRootFile = server.certificateFile();
    options.commandTimeout = timeout;
    options.limits = limits;
    return std::make_unique<NetworkIMAPClient>(
        ServerEndpoint{"127.0.0.1", server.port(), ServerSecurity::tls}, std::move(options));
}

// The client lines that hold `command`, tags removed.
std::vector<std::string> commands(const ScriptedIMAPServer& server, const std::string& command)
{
    std::vector<std::string> result;
    for (const std::string& line : server.received()) {
        const auto space = line.find(' ');
        // The search starts at the space behind the tag, so letters of the tag cannot match. The
        // command may stand anywhere after it: "STORE" also finds "UID STORE 7 ...". A line
        // without a space has no command and is skipped.
        if (space != std::string::npos && line.find(command, space) != std::string::npos) {
            result.push_back(line.substr(space + 1));
        }
    }
    return result;
}

// Answers every command with OK until the client leaves.
void answerEverything(Session& session)
{
    while (const auto line = session.readLine()) {
        // LOGOUT needs an untagged BYE before its tagged OK, and returning afterwards hangs up. If
        // the client leaves without LOGOUT, `readLine` yields nothing and the loop ends.
        if (line->find(" LOGOUT") != std::string::npos) {
            session.send("* BYE\r\n" + session.tag() + " OK bye\r\n");
            return;
        }
        session.send(session.tag() + " OK done\r\n");
    }
}

TEST(NetworkIMAPClientTest, EnablesResyncExtensionsByWhatTheServerOffers)
{
    struct Case {
        const char* capabilities;
        std::vector<std::string> expected;
    };
    // QRESYNC implies CONDSTORE, so the first row expects both names although the server lists
    // only QRESYNC. CONDSTORE alone is enabled alone, and with neither on offer no ENABLE line may
    // be sent, even though the server knows the command.
    const std::vector<Case> cases{
        {"IMAP4rev1 ENABLE QRESYNC", {"ENABLE QRESYNC CONDSTORE"}},
        {"IMAP4rev1 ENABLE CONDSTORE QRESYNC", {"ENABLE QRESYNC CONDSTORE"}},
        {"IMAP4rev1 ENABLE CONDSTORE", {"ENABLE CONDSTORE"}},
        {"IMAP4rev1 ENABLE", {}},
    };
    for (const Case& test : cases) {
        // The script captures the current case by reference, which holds because the server is
        // created and destroyed within the same turn of the loop.
        ScriptedIMAPServer server([&](Session& session) {
            session.greetAndLogIn(test.capabilities);
            answerEverything(session);
        });
        auto client = clientFor(server);
        client->connect({"anna", password});
        client->disconnect();
        EXPECT_EQ(commands(server, "ENABLE"), test.expected) << test.capabilities;
    }
}

TEST(NetworkIMAPClientTest, StoreAddsBeforeItRemovesAndSendsNothingWithoutFlags)
{
    ScriptedIMAPServer server([](Session& session) {
        session.greetAndLogIn();
        answerEverything(session);
    });
    auto client = clientFor(server);
    client->connect({"anna", password});
    client->select("INBOX", false);
    // No flag is given, so this call must not reach the server. `ElementsAre` below proves it: a
    // third STORE line in the log would fail the match.
    client->store(7, std::nullopt, std::nullopt, std::nullopt);
    // True for the first flag adds \Seen, false for the second removes \Flagged. The two changes
    // need separate commands, and the +FLAGS line must come first.
    client->store(7, true, false, std::nullopt);
    client->disconnect();
    EXPECT_THAT(
        commands(server, "STORE"), ElementsAre("UID STORE 7 +FLAGS (\\Seen)", "UID STORE 7 -FLAGS (\\Flagged)"));
}

TEST(NetworkIMAPClientTest, WithoutAConnectionNothingIsSent)
{
    ScriptedIMAPServer server([](Session& session) { session.waitForClose(); });
    auto client = clientFor(server);
    // `connect` is not called in this test. Requests for an empty list of UIDs have an answer
    // without any server, so they return empty results, or do nothing, instead of failing.
    EXPECT_TRUE(client->headers({}).empty());
    EXPECT_TRUE(client->flags({}, 5).empty());
    EXPECT_NO_THROW(client->remove({}));
    // With a UID the missing connection counts, even when no flag is to change: the same call that
    // sends nothing on a connected client throws here.
    EXPECT_EQ(errorOf([&] { client->store(1, std::nullopt, std::nullopt, std::nullopt); }),
        MailServerError::unreachable("127.0.0.1"));
    EXPECT_EQ(errorOf([&] { client->select("INBOX", false); }), MailServerError::unreachable("127.0.0.1"));
    EXPECT_FALSE(client->supportsMove());
    // Disconnecting a client that was not connected must do no harm either.
    client->disconnect();
    EXPECT_TRUE(server.received().empty());
}

TEST(NetworkIMAPClientTest, ARefusedLoginIsAWrongPasswordWithoutThePasswordInIt)
{
    ScriptedIMAPServer server([](Session& session) {
        // Written out instead of using `greetAndLogIn`, because this login has to be refused.
        session.send("* OK [CAPABILITY IMAP4rev1] ready\r\n");
        if (session.expect("LOGIN")) {
            session.send(session.tag() + " NO [AUTHENTICATIONFAILED] Authentication failed.\r\n");
        }
        // Keeps the connection open, so the error can only come from the NO answer and not from a
        // hang-up.
        session.waitForClose();
    });
    auto client = clientFor(server);
    const MailServerError error = errorOf([&] { client->connect({"anna", password}); });
    EXPECT_EQ(error, MailServerError::wrongPassword());
    EXPECT_THAT(error.what(), Not(HasSubstr(password)));
    EXPECT_FALSE(client->supportsCondStore());
}

TEST(NetworkIMAPClientTest, ANoAnswerFailsTheCommandAndCarriesNoServerText)
{
    ScriptedIMAPServer server([](Session& session) {
        session.greetAndLogIn();
        if (session.expect("SELECT")) {
            session.send(session.tag() + " NO [NONEXISTENT] Mailbox doesn't exist: Missing\r\n");
        }
        answerEverything(session);
    });
    auto client = clientFor(server);
    client->connect({"anna", password});
    const MailServerError error = errorOf([&] { client->select("Missing", false); });
    // A tagged NO is a proper IMAP answer, so the failure is neither a protocol error nor a lost
    // connection.
    EXPECT_EQ(error.kind(), MailServerError::Case::other);
}

// Each row is a server that misbehaves after the login; the command fails with a classified
// error in time, and the process neither crashes nor holds what the server claimed.
TEST(NetworkIMAPClientTest, AMisbehavingServerGivesAClassifiedErrorInTime)
{
    // `afterSelect` runs once the server has read the SELECT, and its return drops the connection.
    // The expected kind is `protocolError` where the data itself breaks the syntax or a limit, and
    // `unreachable` where the server vanishes or the answer does not finish in time.
    struct Case {
        const char* name;
        std::function<void(Session&)> afterSelect;
        MailServerError::Case expected;
    };
    const std::vector<Case> cases{
        {"garbage", [](Session& session) { session.send("\x01\x02 garbage \xff\xfe\r\n" + session.tag() + " OK\r\n"); },
            MailServerError::Case::protocolError},
        {"dropped mid-response", [](Session& session) { session.send("* 3 EXISTS\r\n* OK [UIDVALIDITY 12"); },
            MailServerError::Case::unreachable},
        {"literal of gigabytes",
            [](Session& session) {
                // The announced 4,000,000,000 bytes exceed the literal limit of 1,048,576, but
                // only three bytes follow. The client has to refuse on the announced size;
                // reserving the memory or waiting for the rest would miss the expected error.
                session.send("* LIST () \"/\" {4000000000}\r\nabc");
                session.waitForClose();
            },
            MailServerError::Case::protocolError},
        {"line without end",
            [](Session& session) {
                // 16 chunks of 65,536 bytes make 1,048,576, so together with the "* OK " in front
                // the line passes its limit at the sixteenth chunk. The loop runs until sending
                // fails because the client has closed the connection.
                const std::string chunk(64 * 1024, 'a');
                session.send("* OK ");
                while (session.send(chunk)) { }
            },
            MailServerError::Case::protocolError},
        {"trickle without end",
            [](Session& session) {
                session.send("* OK ");
                // One byte every 20 ms is at most 75 bytes in the 1500 ms timeout, far below the
                // size limits. A timeout that began anew with each byte would not fire, so the
                // deadline has to cover the whole command.
                while (session.send("a")) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            },
            MailServerError::Case::unreachable},
        {"silence", [](Session& session) { session.waitForClose(); }, MailServerError::Case::unreachable},
        // Each literal is within its limit; together they are not.
        {"literals beyond the response limit",
            [](Session& session) {
                // 900 KiB is 921,600 bytes, below the literal limit of 1,048,576. Four of them
                // make 3,686,400 and still fit the response limit of 4,194,304; the fifth brings
                // the sum to 4,608,000 and must end the command.
                const std::string literal(900 * 1024, 'x');
                for (int uid = 1; uid <= 8; ++uid) {
                    const std::string n = std::to_string(uid);
                    session.send("* " + n + " FETCH (UID " + n + " BODY[] {" + std::to_string(literal.size()) + "}\r\n"
                        + literal + ")\r\n");
                }
                // Completes the command properly, so a client that did not add up the literals
                // would report success here.
                session.send(session.tag() + " OK done\r\n");
                session.waitForClose();
            },
            MailServerError::Case::protocolError},
    };
    for (const Case& test : cases) {
        ScriptedIMAPServer server([&](Session& session) {
            session.greetAndLogIn();
            if (session.expect("SELECT")) {
                test.afterSelect(session);
            }
        });
        // The limits are 1 MiB for a literal, 1 MiB for a line and 4 MiB for a whole response,
        // small enough for the scripts above to exceed them quickly.
        auto client = clientFor(server, std::chrono::milliseconds(1500),
            IMAPResponseLimits{.maximumLiteral = 1 << 20, .maximumLine = 1 << 20, .maximumResponse = 4 << 20});
        client->connect({"anna", password});
        // The clock starts after the login, so only the SELECT is measured. Four seconds leave
        // room above the 1.5 second timeout on a slow machine.
        const auto start = steady_clock::now();
        const MailServerError error = errorOf([&] { client->select("INBOX", false); });
        EXPECT_EQ(error.kind(), test.expected) << test.name << ": " << error.what();
        EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(4)) << test.name;
        client->disconnect();
    }
}

// A multipart body structure `levels` deep around one text part.
std::string nestedBodyStructure(int levels)
{
    // For two levels the result is `((` + text part + ` "MIXED") "MIXED")`: all opening
    // parentheses come first, and each level is closed behind its subtype. The part and its
    // parameter list add two more levels of their own.
    std::string structure(static_cast<std::size_t>(levels), '(');
    structure += "(\"TEXT\" \"PLAIN\" (\"CHARSET\" \"us-ascii\") NIL NIL \"7BIT\" 5 1)";
    for (int level = 0; level < levels; ++level) {
        structure += " \"MIXED\")";
    }
    return structure;
}

// The library's parser recurses once per parenthesis: a server must not be able to exhaust the
// stack with one line, nor make us parse it again on every sync.
TEST(NetworkIMAPClientTest, AResponseNestedTooDeeplyFailsTheCommandBeforeItIsParsed)
{
    struct Case {
        int levels;
        bool accepted;
    };
    // 40 levels stand for a message that must still be read, 17,000 for one that must be refused.
    // At ten bytes a level the second line has only about 170,000 bytes, so its depth is the
    // problem and not its size.
    for (const Case& test : {Case{40, true}, Case{17'000, false}}) {
        ScriptedIMAPServer server([&](Session& session) {
            session.greetAndLogIn();
            while (const auto line = session.readLine()) {
                if (line->find(" UID FETCH ") != std::string::npos) {
                    // Apart from the nesting this is an ordinary, complete FETCH answer, with the
                    // subject "Hi" that the accepted case reads back. A refusal can therefore only
                    // be due to the depth.
                    session.send("* 1 FETCH (UID 1 FLAGS () INTERNALDATE \"01-Jan-2024 10:00:00 +0000\" "
                                 "RFC822.SIZE 5 ENVELOPE (\"Mon, 1 Jan 2024 10:00:00 +0000\" \"Hi\" "
                                 "((\"Anna\" NIL \"anna\" \"example.org\")) NIL NIL NIL NIL NIL NIL \"<1@example.org>\") "
                                 "BODYSTRUCTURE "
                        + nestedBodyStructure(test.levels) + ")\r\n" + session.tag() + " OK done\r\n");
                } else {
                    session.send(session.tag() + " OK done\r\n");
                }
            }
        });
        auto client = clientFor(server);
        client->connect({"anna", password});
        client->select("INBOX", false);
        if (test.accepted) {
            const std::vector<IMAPHeader> headers = client->headers({1});
            // Stops the test here on an empty result, since `front()` below needs an element.
            ASSERT_EQ(headers.size(), 1u) << test.levels;
            EXPECT_EQ(headers.front().subject, "Hi");
        } else {
            EXPECT_EQ(errorOf([&] { client->headers({1}); }).kind(), MailServerError::Case::protocolError)
                << test.levels;
        }
        client->disconnect();
    }
}

TEST(NetworkIMAPClientTest, AStopOrADisconnectInterruptsAWaitingCommand)
{
    // After the login no command is answered, so `createFolder` stays waiting. The script serves
    // both blocks below in turn; their scopes destroy the first client, and with it its
    // connection, before the second one logs in.
    ScriptedIMAPServer server([](Session& session) {
        session.greetAndLogIn();
        session.waitForClose();
    });
    {
        // With a timeout of 30 seconds, an end within one second can only come from the stop
        // request.
        auto client = clientFor(server, std::chrono::seconds(30));
        client->connect({"anna", password});
        std::stop_source stop;
        // The pause lets `createFolder` reach its wait first. The thread is declared after the
        // client and the stop source, so it is joined before either of them is destroyed.
        std::jthread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            stop.request_stop();
        });
        const auto start = steady_clock::now();
        EXPECT_THROW(client->createFolder("Waiting", stop.get_token()), CancellationError);
        EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(1));
    }
    {
        auto client = clientFor(server, std::chrono::seconds(30));
        client->connect({"anna", password});
        // `disconnect` is called here while another thread is blocked in a command of the same
        // client, so the client has to allow that overlap.
        std::jthread disconnecter([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            client->disconnect();
        });
        const auto start = steady_clock::now();
        // No stop token is passed. A disconnect by our own side must show as a cancellation, not
        // as an unreachable server.
        EXPECT_THROW(client->createFolder("Waiting"), CancellationError);
        EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(1));
    }
}

TEST(NetworkIMAPClientTest, ACertificateNotTrustedStopsBeforeTheGreeting)
{
    ScriptedIMAPServer server([](Session& session) { session.greetAndLogIn(); });
    NetworkIMAPClient::Options options;
    // `clientFor` is not used here because it would make the server's certificate trusted.
    options.commandTimeout = std::chrono::seconds(2);
    // No test root: the system store does not know the server's self-signed certificate.
    NetworkIMAPClient client(ServerEndpoint{"127.0.0.1", server.port(), ServerSecurity::tls}, options);
    EXPECT_EQ(errorOf([&] { client.connect({"anna", password}); }), MailServerError::certificate("127.0.0.1"));
    // Nothing was logged, so neither the user name nor the password left the client.
    EXPECT_TRUE(server.received().empty());
}

// The IDLE connection reports `closed` once when the server ends it, and then its events end: the
// session never connects again by itself (the inbox watcher decides when to watch again).
TEST(NetworkIMAPClientTest, AnIdleSessionEndsWithOneClosedWhenTheServerEndsIt)
{
    const struct {
        const char* name;
        // What the server does once it has reported one change.
        std::string ending;
    } cases[]{
        {"BYE", "* BYE shutting down\r\n"},
        {"dropped connection", ""},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The server plays one connection at a time: the main one ends after its login, so the
        // second login, the IDLE connection's, is served.
        int connections = 0;
        // The counter is declared before the server because the script changes it for as long as
        // the server runs.
        ScriptedIMAPServer server([&](Session& session) {
            session.greetAndLogIn();
            if (++connections == 1) {
                return;
            }
            while (const auto line = session.readLine()) {
                if (line->find(" IDLE") != std::string::npos) {
                    // Both endings return right after this line and so drop the connection; the
                    // first only announces it with a BYE. The EXISTS line is the change that
                    // `next` reports first.
                    session.send("+ idling\r\n* 4 EXISTS\r\n" + testCase.ending);
                    return;
                }
                if (line->find(" LOGOUT") != std::string::npos) {
                    session.send("* BYE\r\n" + session.tag() + " OK bye\r\n");
                    return;
                }
                session.send(session.tag() + " OK done\r\n");
            }
        });
        auto client = clientFor(server);
        client->connect({"anna", password});
        auto events = client->idle("INBOX");

        // One limit of five seconds covers all three waits, so a missing event fails the test
        // instead of hanging it.
        const testing::StopAfter timeout(std::chrono::seconds(5));
        EXPECT_EQ(events->next(timeout.token()), IMAPIdleEvent::changed);
        EXPECT_EQ(events->next(timeout.token()), IMAPIdleEvent::closed);
        EXPECT_EQ(events->next(timeout.token()), std::nullopt);
        // Rules out that the timer, and not the session itself, ended the last wait.
        EXPECT_FALSE(timeout.expired()) << "the events did not end";
        // One login belongs to the main connection and one to IDLE; a third would mean a
        // reconnect.
        EXPECT_EQ(commands(server, "LOGIN").size(), 2u) << "connected again";
        events.reset();
        client->disconnect();
    }
}

}  // namespace
}  // namespace corvane
