/*
 * Tests three building blocks of SMTP submission without any connection: turning a failure in a
 * given phase into a `MailServerError`, framing the message content for DATA, and checking
 * envelope addresses. The first takes plain facts, a reply code or a transport failure, which the
 * helpers `reply` and `transport` assemble. Because all three are called directly with values,
 * rare server answers can be listed as rows of a table.
 */
#include "Providers/IMAP/NetworkSMTPClient.h"
#include "Providers/IMAP/SMTPConnection.h"
#include "Providers/IMAP/SMTPFailure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using Failure = MailServerFailure;
using Reply = Failure::Reply;
using Transport = Failure::Transport;

// Passed to the classifier and expected back in the errors that name a server, such as
// `unreachable` and `certificate`.
constexpr const char* host = "smtp.example.org";

// The kind comes from `smtpReplyKind` and is not set by hand, so the tables test that mapping as
// well. For 421 the facts hold the code "421" and the text "SMTP 421".
Failure reply(int code)
{
    return Failure{.reply = smtpReplyKind(code),
        .responseCode = std::to_string(code),
        .description = "SMTP " + std::to_string(code),
        .errorName = "MAILSMTP_ERROR_UNEXPECTED_CODE"};
}

// A failure without any server reply: the reply fields keep their defaults, and the certificate
// counts as not checked unless a test says otherwise.
Failure transport(Transport kind, Failure::Certificate certificate = Failure::Certificate::notChecked)
{
    return Failure{.transport = kind, .certificate = certificate, .errorName = "StreamError"};
}

TEST(SMTPFailureTest, ClassifiesEachPhaseByWhatTheCallerMustDoNext)
{
    struct Case {
        const char* name;
        SMTPPhase phase;
        Failure facts;
        MailServerError expected;
    };
    // The same code can mean different things by phase. 454 says that TLS is not offered at
    // STARTTLS, but is no verdict on the password at login; 421 carries the library's error name
    // at the greeting and "MAIL FROM deferred" in the submission. `rejected` must appear only for
    // a 5xx within the submission, because it is final. 354 is a valid code, but it belongs to
    // DATA, so after MAIL FROM it is a protocol error.
    const std::vector<Case> cases{
        // Before the submission the general rules hold.
        {"greeting 421", SMTPPhase::greeting, reply(421), MailServerError::other("MAILSMTP_ERROR_UNEXPECTED_CODE")},
        {"refused connection", SMTPPhase::greeting, transport(Transport::refused), MailServerError::unreachable(host)},
        {"untrusted certificate", SMTPPhase::greeting,
            transport(Transport::tlsHandshake, Failure::Certificate::rejected), MailServerError::certificate(host)},
        {"STARTTLS refused", SMTPPhase::startTLS, reply(454), MailServerError::tlsNotOffered(host)},
        {"AUTH 535", SMTPPhase::login, reply(535), MailServerError::wrongPassword()},
        {"AUTH 454 is no verdict on the password", SMTPPhase::login, reply(454),
            MailServerError::other("MAILSMTP_ERROR_UNEXPECTED_CODE")},
        {"AUTH 534 asks for another mechanism", SMTPPhase::login, reply(534),
            MailServerError::other("MAILSMTP_ERROR_UNEXPECTED_CODE")},
        // In the submission: 5xx is final, everything else may pass.
        {"MAIL FROM 550", SMTPPhase::mailFrom, reply(550), MailServerError::rejected("MAIL FROM")},
        {"MAIL FROM 421", SMTPPhase::mailFrom, reply(421), MailServerError::other("MAIL FROM deferred")},
        {"RCPT TO 550", SMTPPhase::rcptTo, reply(550), MailServerError::rejected("RCPT TO")},
        {"RCPT TO 451 greylisting", SMTPPhase::rcptTo, reply(451), MailServerError::other("RCPT TO deferred")},
        {"RCPT TO 452 too many recipients", SMTPPhase::rcptTo, reply(452), MailServerError::other("RCPT TO deferred")},
        {"DATA 554", SMTPPhase::data, reply(554), MailServerError::rejected("DATA")},
        {"DATA 451", SMTPPhase::data, reply(451), MailServerError::other("DATA deferred")},
        {"content 552", SMTPPhase::content, reply(552), MailServerError::rejected("message content")},
        {"content 452", SMTPPhase::content, reply(452), MailServerError::other("message content deferred")},
        {"RCPT TO timed out", SMTPPhase::rcptTo, transport(Transport::timedOut), MailServerError::unreachable(host)},
        {"connection lost in the content", SMTPPhase::content, transport(Transport::connectionLost),
            MailServerError::unreachable(host)},
        {"no answer after the final dot", SMTPPhase::content, transport(Transport::timedOut),
            MailServerError::unreachable(host)},
        {"a 354 where 250 belongs", SMTPPhase::mailFrom, reply(354), MailServerError::protocolError("MAIL FROM")},
        {"a reply that does not parse", SMTPPhase::content, Failure{.reply = Reply::protocolError},
            MailServerError::protocolError("message content")},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(classifySMTPFailure(entry.phase, entry.facts, host), entry.expected);
    }
}

TEST(SMTPFailureTest, TheServersWordsNeverDecideASubmissionPhase)
{
    // A text that reads like a password or certificate problem does not turn a 4xx into one.
    Failure facts = reply(451);
    // Only the text changes; code and reply kind still come from 451, so the result must equal
    // that of the plain 451 row in the table above.
    facts.description = "451 4.7.0 authentication failed, certificate expired";
    EXPECT_EQ(classifySMTPFailure(SMTPPhase::rcptTo, facts, host), MailServerError::other("RCPT TO deferred"));
}

TEST(SMTPFailureTest, EncodesTheContentWithSMTPsFramingOnly)
{
    struct Case {
        const char* name;
        std::string raw;
        std::string expected;
    };
    // Every line break becomes CRLF, a dot at the start of a line is doubled, a missing last break
    // is added, and then the lone dot follows. In the bare CR row "a\r." turns into "a", a break
    // and "..", because the CR now ends a line and the dot begins the next one. Empty content gets
    // no extra break, only the final dot.
    const std::vector<Case> cases{
        {"ends with CRLF", "A: b\r\n\r\nbody\r\n", "A: b\r\n\r\nbody\r\n.\r\n"},
        {"ends without a line break", "A: b\r\n\r\nbody", "A: b\r\n\r\nbody\r\n.\r\n"},
        {"leading dots doubled", ".a\r\n..b\r\nc.d\r\n.\r\n", "..a\r\n...b\r\nc.d\r\n..\r\n.\r\n"},
        {"bare LF", "a\nb\n", "a\r\nb\r\n.\r\n"},
        {"bare CR cannot hide an end of data", "a\r.\r\nb\n.\nc\r\n", "a\r\n..\r\nb\r\n..\r\nc\r\n.\r\n"},
        {"empty", "", ".\r\n"},
        {"trailing empty line kept", "a\r\n\r\n", "a\r\n\r\n.\r\n"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(SMTPConnection::encodeContent(entry.raw), entry.expected);
    }
}

TEST(SMTPFailureTest, AcceptsOnlyEnvelopeAddressesThatCannotBreakTheCommand)
{
    // The check is about characters and length, not about full address syntax: quotes and a plus
    // sign pass, and so does "postmaster" without any @.
    EXPECT_TRUE(NetworkSMTPClient::isValidEnvelopeAddress("anna@example.org"));
    EXPECT_TRUE(NetworkSMTPClient::isValidEnvelopeAddress("\"odd\"+tag@xn--bcher-kva.example"));
    EXPECT_TRUE(NetworkSMTPClient::isValidEnvelopeAddress("postmaster"));
    // 254 characters are the longest address accepted, 255 the first refused.
    EXPECT_TRUE(NetworkSMTPClient::isValidEnvelopeAddress(std::string(254, 'a')));
    EXPECT_FALSE(NetworkSMTPClient::isValidEnvelopeAddress(std::string(255, 'a')));
    // Space, control characters and angle brackets could end the address or the command line
    // early. The explicit length 4 keeps the NUL inside its string, and \x7f is DEL, a control
    // character that lies above the printable range and is easily missed by a test for low codes
    // only.
    for (const std::string& bad :
        std::vector<std::string>{"", "a b@c", "a@b\r", "a@b\n", std::string("a@\0b", 4), "a\x7f@b", "<a@b>", "a@b>"}) {
        EXPECT_FALSE(NetworkSMTPClient::isValidEnvelopeAddress(bad)) << bad;
    }
}

}  // namespace
}  // namespace corvane
