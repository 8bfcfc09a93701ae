/*
 * Checks how MailServerError::classify turns the evidence about a failed mail server operation
 * into an error. Small builders fill a MailServerFailure with text, a server reply or a transport
 * state, and tables of rows pass the result to classify together with one shared host. The first
 * table gives evidence by code, often beside a text that points elsewhere; the second leans on the
 * text and the type name. Later tests hand classify C++ exceptions instead, and the last one
 * separates the log code from the payload.
 */
#include "Providers/MailServerError.h"

#include "Platform/URLError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace corvane {
namespace {

using Failure = MailServerFailure;
using Step = Failure::Step;
using Transport = Failure::Transport;
using Certificate = Failure::Certificate;
using Reply = Failure::Reply;

// Certificate, unreachable and TLS errors carry this host, so a row expecting one of them also
// checks that classify passed its argument on. wrongPassword, other and protocolError are built
// without it.
constexpr const char* host = "imap.example.org";

// The expected error is compared with its payload, so the right kind with the wrong label fails
// too. The name only serves the failure message.
struct Case {
    const char* name;
    Failure failure;
    MailServerError expected;
};

// Leaves reply, response code, transport and certificate untouched, so classify has only the words
// and the step to go on. The step matters because login words count only during a login; the
// default, command, is a step where they do not. errorName is the label expected back from other()
// when no word matches.
Failure textOnly(std::string description, Step step = Step::command, std::string errorName = "LibraryError")
{
    Failure failure;
    failure.step = step;
    failure.description = std::move(description);
    failure.errorName = std::move(errorName);
    return failure;
}

// Models a server that answered: the verdict hangs on step, reply and code, and description lets a
// row add a misleading text. The fixed errorName returns in the expected other("ServerReply") and
// protocolError("ServerReply"), which shows that the label is taken from there and not from the
// description.
Failure facts(Step step, Reply reply, std::optional<std::string> responseCode, std::string description = "")
{
    Failure failure;
    failure.step = step;
    failure.reply = reply;
    failure.responseCode = std::move(responseCode);
    failure.description = std::move(description);
    failure.errorName = "ServerReply";
    return failure;
}

// The step is fixed at connect, so rows built here differ only in transport, certificate and text.
Failure withTransport(Transport transport, Certificate certificate = Certificate::notChecked, std::string text = "")
{
    Failure failure;
    failure.step = Step::connect;
    failure.transport = transport;
    failure.certificate = certificate;
    failure.description = std::move(text);
    failure.errorName = "StreamError";
    return failure;
}

// The structured facts decide before any text is read.
TEST(MailServerErrorClassify, structuredFactsDecideFirst)
{
    // Fact and text disagree: "connection reset" by itself would suggest unreachable, so getting
    // certificate(host) proves that the rejected chain is weighed first.
    Failure rejectedChain = withTransport(Transport::tlsHandshake, Certificate::rejected, "connection reset");
    Failure missingStartTLS;
    // No builder sets startTLSMissing, so this failure is filled by hand. It has no reply,
    // transport or text, which leaves the flag as the ground for tlsNotOffered.
    missingStartTLS.step = Step::startTLS;
    missingStartTLS.startTLSMissing = true;

    // Under tlsHandshake the certificate field picks the result: rejected and notChecked give
    // certificate, otherName gives certificateName, and trusted gives unreachable. At login a
    // refusal means wrongPassword when it has no code, AUTHENTICATIONFAILED, EXPIRED or 535, while
    // UNAVAILABLE and 530 give other. Outside a login AUTHENTICATIONFAILED gives other for a
    // refusal and protocolError for a protocol error, so the code means nothing without its step
    // and reply.
    const std::vector<Case> cases{
        {"verification failed wins over a connection text", rejectedChain, MailServerError::certificate(host)},
        {"a trusted certificate for another name",
            withTransport(Transport::tlsHandshake, Certificate::otherName, "certificate verify failed"),
            MailServerError::certificateName(host)},
        {"handshake failure before verification", withTransport(Transport::tlsHandshake),
            MailServerError::certificate(host)},
        {"handshake broken after a trusted chain", withTransport(Transport::tlsHandshake, Certificate::trusted),
            MailServerError::unreachable(host)},
        {"refused", withTransport(Transport::refused), MailServerError::unreachable(host)},
        {"timed out", withTransport(Transport::timedOut), MailServerError::unreachable(host)},
        {"no route", withTransport(Transport::noRoute), MailServerError::unreachable(host)},
        {"network down", withTransport(Transport::networkDown), MailServerError::unreachable(host)},
        {"name resolution", withTransport(Transport::nameResolution), MailServerError::unreachable(host)},
        {"lost connection during a command, whatever the text says",
            withTransport(Transport::connectionLost, Certificate::trusted, "authentication failed, expired"),
            MailServerError::unreachable(host)},
        {"STARTTLS missing from the capabilities", missingStartTLS, MailServerError::tlsNotOffered(host)},
        {"STARTTLS answered with a refusal", facts(Step::startTLS, Reply::protocolError, std::nullopt),
            MailServerError::tlsNotOffered(host)},
        {"login NO without a code", facts(Step::login, Reply::refused, std::nullopt, "Login failed."),
            MailServerError::wrongPassword()},
        {"login NO AUTHENTICATIONFAILED", facts(Step::login, Reply::refused, "AUTHENTICATIONFAILED"),
            MailServerError::wrongPassword()},
        {"login NO EXPIRED", facts(Step::login, Reply::refused, "EXPIRED"), MailServerError::wrongPassword()},
        {"SMTP AUTH 535", facts(Step::login, Reply::refused, "535"), MailServerError::wrongPassword()},
        {"login NO UNAVAILABLE is not the password",
            facts(Step::login, Reply::refused, "UNAVAILABLE", "Authentication failed: backend down"),
            MailServerError::other("ServerReply")},
        {"SMTP AUTH 454 is temporary",
            facts(Step::login, Reply::temporarilyRefused, "454", "Temporary authentication failure"),
            MailServerError::other("ServerReply")},
        {"SMTP 530 at login asks for TLS, not a password", facts(Step::login, Reply::refused, "530"),
            MailServerError::other("ServerReply")},
        {"login BAD drops the session", facts(Step::login, Reply::protocolError, std::nullopt),
            MailServerError::protocolError("ServerReply")},
        {"BAD to a command drops the session, whatever its code or text",
            facts(Step::command, Reply::protocolError, "AUTHENTICATIONFAILED", "Authentication failed; timed out"),
            MailServerError::protocolError("ServerReply")},
        {"a reply that did not parse drops the session", facts(Step::command, Reply::protocolError, std::nullopt),
            MailServerError::protocolError("ServerReply")},
        {"a refused command mentioning an expired password is neither certificate nor password",
            facts(Step::command, Reply::refused, "AUTHENTICATIONFAILED", "[AUTHENTICATIONFAILED] expired"),
            MailServerError::other("ServerReply")},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports each wrong row by its
    // name.
    for (const Case& c : cases) {
        EXPECT_EQ(MailServerError::classify(c.failure, host), c.expected) << c.name;
    }
}

// Only failures the adapter could not describe by code reach the keyword tables.
TEST(MailServerErrorClassify, keywordTablesAreTheLastResort)
{
    // The text holds a certificate word and a connection phrase. Without the trusted mark such a
    // mix ends in certificate(host), as the row "certificate wins over connection" shows.
    Failure trustedButWordy = textOnly("certificate chain ok; connection reset by peer");
    trustedButWordy.certificate = Certificate::trusted;

    // Certificate words beat connection words, and STARTTLS needs a qualifier: "STARTTLS timed
    // out" goes on to unreachable. With an empty text the type name is still searched, so
    // "ConnectionRefusedError" gives unreachable. When nothing matches, the type name becomes the
    // label, and an empty one is replaced by "MailServerFailure".
    const std::vector<Case> cases{
        {"certificate word", textOnly("X509 verify error"), MailServerError::certificate(host)},
        {"certificate wins over connection", textOnly("certificate problem; connection refused"),
            MailServerError::certificate(host)},
        {"short words match inside longer ones", textOnly("bad hostname given"), MailServerError::certificate(host)},
        {"a trusted chain skips the certificate table", trustedButWordy, MailServerError::unreachable(host)},
        {"login words during login, any letter case", textOnly("Authentication Failed", Step::login),
            MailServerError::wrongPassword()},
        {"bracketed code in the text during login", textOnly("NO [AUTHENTICATIONFAILED] nope", Step::login),
            MailServerError::wrongPassword()},
        {"login words outside a login are no password verdict", textOnly("authentication failed; 535 seen"),
            MailServerError::other("LibraryError")},
        {"login words outside a login still reach the connection table",
            textOnly("authentication failed, then timed out"), MailServerError::unreachable(host)},
        {"STARTTLS not supported", textOnly("STARTTLS not supported by server"), MailServerError::tlsNotOffered(host)},
        {"STARTTLS unavailable", textOnly("starttls unavailable"), MailServerError::tlsNotOffered(host)},
        {"STARTTLS without a qualifier falls through", textOnly("STARTTLS timed out"),
            MailServerError::unreachable(host)},
        {"eof inside a word", textOnly("unexpected EOF"), MailServerError::unreachable(host)},
        {"dns", textOnly("DNS lookup failed"), MailServerError::unreachable(host)},
        {"type name is searched too", textOnly("", Step::command, "ConnectionRefusedError"),
            MailServerError::unreachable(host)},
        {"nothing matches: the type name, case kept", textOnly("bad syntax", Step::command, "ParseError"),
            MailServerError::other("ParseError")},
        {"nothing matches and no name", textOnly("", Step::command, ""), MailServerError::other("MailServerFailure")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MailServerError::classify(c.failure, host), c.expected) << c.name;
    }
}

// A type that classify cannot know, so only its text and its type name can decide.
class ParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

TEST(MailServerErrorClassify, exceptions)
{
    // A MailServerError comes back unchanged. The next two checks pass a different host to show
    // that the payload is not overwritten: unreachable("a.example") classified for b.example still
    // names a.example.
    EXPECT_EQ(MailServerError::classify(MailServerError::other("message missing"), host),
        MailServerError::other("message missing"));
    EXPECT_EQ(
        MailServerError::classify(MailServerError::wrongPassword(), "other.host"), MailServerError::wrongPassword());
    EXPECT_EQ(MailServerError::classify(MailServerError::unreachable("a.example"), "b.example"),
        MailServerError::unreachable("a.example"));

    // The two codes belong to different categories: make_error_code(std::errc) uses the generic
    // one, while the ECONNRESET code is built with the system one. A check tied to a single
    // category would miss one of them.
    const std::system_error refused(std::make_error_code(std::errc::connection_refused), "connect");
    EXPECT_EQ(MailServerError::classify(refused, host), MailServerError::unreachable(host));
    const std::system_error reset(ECONNRESET, std::system_category(), "read");
    EXPECT_EQ(MailServerError::classify(reset, host), MailServerError::unreachable(host));

    // No login step is known for an arbitrary exception, so its text cannot make a password problem.
    EXPECT_EQ(MailServerError::classify(std::runtime_error("Authentication failed"), host),
        MailServerError::other("std::runtime_error"));
    // "garbled" matches no keyword, so the label falls back to the demangled type name with its
    // namespaces. Renaming or moving ParseError changes the string expected here.
    EXPECT_EQ(MailServerError::classify(ParseError("garbled"), host),
        MailServerError::other("corvane::(anonymous namespace)::ParseError"));
    // Same type, but the text now has certificate words, which win over the fallback label.
    EXPECT_EQ(
        MailServerError::classify(ParseError("certificate has expired"), host), MailServerError::certificate(host));

    // A URL loading failure reaches no server, whatever its text says.
    EXPECT_EQ(MailServerError::classify(URLError(URLError::Code::badServerResponse), host),
        MailServerError::unreachable(host));
}

TEST(MailServerError, logCodeIgnoresThePayload)
{
    // The two rejected rows differ only in payload, one of them free text, and must give the same
    // code.
    const std::vector<std::pair<MailServerError, std::string>> cases{
        {MailServerError::certificate(host), "certificate"},
        {MailServerError::certificateName(host), "certificateName"},
        {MailServerError::unreachable(host), "unreachable"},
        {MailServerError::tlsNotOffered(host), "tlsNotOffered"},
        {MailServerError::rejected("MAIL FROM"), "rejected"},
        {MailServerError::rejected("not a label"), "rejected"},
        {MailServerError::mailboxMissing("trash"), "mailboxMissing"},
        {MailServerError::other("ParseError"), "other"},
        {MailServerError::wrongPassword(), "wrongPassword"},
        {MailServerError::protocolError("ParseError"), "protocolError"},
    };
    for (const auto& [error, code] : cases) {
        EXPECT_EQ(error.logCode(), code) << error.what();
    }
    // Equality is stricter than logCode: two rejected errors share a code yet differ by payload,
    // and two errors with the same host differ by kind. The tables above depend on this, since a
    // looser comparison would let a wrong label pass.
    EXPECT_NE(MailServerError::rejected("a"), MailServerError::rejected("b"));
    EXPECT_NE(MailServerError::certificate(host), MailServerError::unreachable(host));
}

}  // namespace
}  // namespace corvane
