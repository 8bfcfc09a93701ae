/*
 * Runs the SMTP client against a real submission server that relays to a recording sink, and
 * checks both what arrives and how each failure is reported. One set of servers serves the whole
 * suite, so the fixture clears the sink's messages and scripted refusals between tests. A test
 * builds its client with client() and sends the text from message(), then reads the sink back or
 * compares the error that sendError() caught. A refusal has to be set at the sink before the send
 * it is meant for.
 */
#include "MailServers.h"
#include "Providers/IMAP/NetworkSMTPClient.h"
#include "Providers/MailServerError.h"
#include "Sync/ActionFailure.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvane {
namespace {

using ::testing::ElementsAre;
using testing::SMTPSink;
using namespace std::chrono_literals;

class SMTPClientE2ETest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { servers = std::make_unique<testing::MailServers>(); }
    static void TearDownTestSuite() { servers.reset(); }

    void SetUp() override
    {
        servers->sink().clearRefusals();
        servers->sink().clearMessages();
    }
    // Cleared after the test as well as before it, so a refusal does not outlast a test that
    // stopped halfway.
    void TearDown() override { servers->sink().clearRefusals(); }

    // The port follows the security mode: implicit TLS and STARTTLS listen on different ones. The
    // defaults give a connection that should succeed; the certificate test swaps the trust root or
    // the host to make it fail.
    static NetworkSMTPClient client(ServerSecurity security = ServerSecurity::tls,
        std::filesystem::path trustRoot = servers->dovecot().caFile(), std::string host = "localhost")
    {
        const std::uint16_t port = security == ServerSecurity::tls ? servers->dovecot().submissionsPort()
                                                                   : servers->dovecot().submissionPort();
        NetworkSMTPClient::Options options;
        options.trustRootFile = std::move(trustRoot);
        return NetworkSMTPClient(ServerEndpoint{std::move(host), port, security}, options);
    }

    static MailCredentials credentials() { return {servers->dovecot().user(), servers->dovecot().password()}; }

    // The subject also becomes the left part of the Message-ID, so pass a single word without
    // spaces.
    static std::string message(const std::string& subject)
    {
        // A line that starts with a dot, and a lone dot, must survive SMTP's transparency.
        return "From: Anna <anna@example.org>\r\nTo: bo@example.org, cy@example.org\r\nSubject: " + subject
            + "\r\nDate: Tue, 4 Mar 2025 10:00:00 +0100\r\nMessage-ID: <" + subject
            + "@example.org>\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nHello.\r\n"
              ".leading dot\r\n.\r\nBye.\r\n";
    }

    // The submission server puts its own Received trace field on top; the rest must be ours.
    static std::string withoutTraceField(const std::string& content)
    {
        // A folded field goes on over lines that start with a space or a tab, so the cut comes at
        // the first line break not followed by one. "Received: a\r\n\tb\r\nFrom: x" becomes "From:
        // x". Just the top field is removed, and content without one is returned unchanged.
        if (!content.starts_with("Received:")) {
            return content;
        }
        std::size_t end = content.find("\r\n");
        while (end != std::string::npos && end + 2 < content.size()
            && (content[end + 2] == ' ' || content[end + 2] == '\t')) {
            end = content.find("\r\n", end + 2);
        }
        return end == std::string::npos ? content : content.substr(end + 2);
    }

    // Gives back the error so that tests can compare it by value. If the send succeeds, the
    // failure is recorded and a placeholder error returned, which keeps the caller running. The
    // client is copied because send() is called on a non-const object.
    static MailServerError sendError(
        const NetworkSMTPClient& target, const MailCredentials& login, std::vector<std::string> to = {"bo@example.org"})
    {
        NetworkSMTPClient copy = target;
        try {
            copy.send(toBytes(message("failing")), "anna@example.org", to, login);
        } catch (const MailServerError& error) {
            return error;
        }
        ADD_FAILURE() << "send succeeded";
        return MailServerError::other("none");
    }

    static ActionFailure::Kind kindOf(const MailServerError& error)
    {
        // classify() takes an exception_ptr, so the caught error is wrapped again without being
        // thrown.
        return ActionFailure::classify(std::make_exception_ptr(error));
    }

    static inline std::unique_ptr<testing::MailServers> servers;
};

TEST_F(SMTPClientE2ETest, SubmitsOverImplicitTLSAndSTARTTLSWithEveryRecipientInOrderAndTheBytesUnchanged)
{
    for (const ServerSecurity security : {ServerSecurity::tls, ServerSecurity::starttls}) {
        SCOPED_TRACE(std::string(toString(security)));
        servers->sink().clearMessages();
        const std::string raw = message("submitted");
        auto smtp = client(security);
        // The recipients differ from the To header on purpose of the check: the header names bo
        // and then cy, the call cy, bo and dee. The sink must show the call's list in the call's
        // order, so the envelope cannot have been derived from the header.
        smtp.send(
            toBytes(raw), "anna@example.org", {"cy@example.org", "bo@example.org", "dee@example.net"}, credentials());

        const auto received = servers->sink().waitForMessages(1, 10s);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].from, "anna@example.org");
        EXPECT_THAT(received[0].recipients, ElementsAre("cy@example.org", "bo@example.org", "dee@example.net"));
        EXPECT_EQ(withoutTraceField(received[0].content), raw);
    }
}

TEST_F(SMTPClientE2ETest, VerifiesALogin)
{
    EXPECT_NO_THROW(client(ServerSecurity::starttls).verify(credentials()));
    EXPECT_NO_THROW(client(ServerSecurity::tls).verify(credentials()));
}

TEST_F(SMTPClientE2ETest, AWrongPasswordIsWrongPasswordAndSendsNothing)
{
    // The user exists and just the password is wrong. Both send() and verify() have to report the
    // same error for it, the first over implicit TLS and the second over STARTTLS.
    const MailCredentials wrong{servers->dovecot().user(), "not the password"};
    EXPECT_EQ(sendError(client(), wrong), MailServerError::wrongPassword());
    try {
        client(ServerSecurity::starttls).verify(wrong);
        ADD_FAILURE() << "verify succeeded";
    } catch (const MailServerError& error) {
        EXPECT_EQ(error, MailServerError::wrongPassword());
    }
    EXPECT_TRUE(servers->sink().messages().empty());
}

TEST_F(SMTPClientE2ETest, ATemporaryRefusalIsRetriedLaterAndAPermanentOneIsRejected)
{
    // Pairs a reply given by the sink with the error and the retry class it must lead to. The
    // first digit decides: 451 and 452 are temporary and classed as transient, 550 and 554 are
    // final and classed as permanent, whether they answer the recipient or the content.
    struct Case {
        const char* name;
        SMTPSink::Phase phase;
        const char* reply;
        MailServerError expected;
        ActionFailure::Kind kind;
    };
    const std::vector<Case> cases{
        {"greylisted recipient", SMTPSink::Phase::rcptTo, "451 4.7.1 Greylisted, try again later",
            MailServerError::other("RCPT TO deferred"), ActionFailure::Kind::transient},
        {"unknown recipient", SMTPSink::Phase::rcptTo, "550 5.1.1 No such user", MailServerError::rejected("RCPT TO"),
            ActionFailure::Kind::permanent},
        {"content refused", SMTPSink::Phase::content, "554 5.6.0 Message refused",
            MailServerError::rejected("message content"), ActionFailure::Kind::permanent},
        {"queue full after the content", SMTPSink::Phase::content, "452 4.3.1 Insufficient storage",
            MailServerError::other("message content deferred"), ActionFailure::Kind::transient},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Drops the previous row's refusal first; a leftover one for the recipient phase would
        // stop the send before a content refusal could be reached.
        servers->sink().clearRefusals();
        servers->sink().refuse(entry.phase, entry.reply);
        const MailServerError error = sendError(client(), credentials());
        EXPECT_EQ(error, entry.expected);
        // The check after this one skips the three digits and the space with + 4, so for the first
        // row it looks for "4.7.1 Greylisted, try again later" in the error's text.
        EXPECT_EQ(kindOf(error), entry.kind);
        // The server's words stay out of the error.
        EXPECT_THAT(error.what(), ::testing::Not(::testing::HasSubstr(entry.reply + 4)));
    }
    EXPECT_TRUE(servers->sink().messages().empty());
}

TEST_F(SMTPClientE2ETest, AnUntrustedCertificateFailsBeforeTheLogin)
{
    for (const ServerSecurity security : {ServerSecurity::tls, ServerSecurity::starttls}) {
        SCOPED_TRACE(std::string(toString(security)));
        // The other CA file did not issue the server's certificate, so the handshake must fail in
        // both modes. The credentials are right, which leaves the certificate as the cause of the
        // error.
        EXPECT_EQ(sendError(client(security, servers->dovecot().otherCAFile()), credentials()),
            MailServerError::certificate("localhost"));
    }
    // Trusted issuer, but not this host's certificate: told apart from an untrusted one.
    EXPECT_EQ(sendError(client(ServerSecurity::tls, servers->dovecot().caFile(), "127.0.0.2"), credentials()),
        MailServerError::certificateName("127.0.0.2"));
    EXPECT_TRUE(servers->sink().messages().empty());
}

}  // namespace
}  // namespace corvane
