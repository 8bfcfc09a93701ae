/*
 * Turns a failed mail operation into one MailServerError whose case tells the caller what to do.
 * An exception is first rewritten as a MailServerFailure, unless it already is a MailServerError,
 * and both routes then meet in the classify overload that takes a failure. That overload tests its
 * facts in a fixed order, certificate, transport, missing STARTTLS, server reply, and the first
 * match wins. Keyword matching over the text runs only when none of them decided. Nothing here
 * keeps state between calls.
 */
#include "Providers/MailServerError.h"

#include "Platform/Ascii.h"
#include "Platform/Demangle.h"
#include "Platform/URLError.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>
#include <typeinfo>

namespace corvane {

namespace {

using Failure = MailServerFailure;

// The keyword tables are the last resort, for failures the adapter could not describe by code.
constexpr std::array certificateWords{"certificate", "certverify", "handshakefailed", "unable to get local issuer",
    "self signed", "self-signed", "hostname", "x509", "notvalidforhostname", "expired"};
// Consulted only when the failing step was the login, so the same words in the text of another
// step never lead to wrongPassword.
constexpr std::array loginWords{"authenticationfailed", "authfailed", "loginfailed", "authentication failed",
    "invalid credentials", "[authenticationfailed]", "535", "login failed", "incorrect password", "auth failed",
    "authentication rejected", "invalid login", "bad credentials", "[auth]"};
// These words count only beside "starttls": "STARTTLS not supported" gives tlsNotOffered, while
// "STARTTLS timed out" falls through to the connection words and gives unreachable.
constexpr std::array startTLSQualifiers{"not supported", "not offered", "unavailable"};
// The entries without spaces match error type names, which are lowercased into the same text: a
// type named ConnectionRefused is found as "connectionrefused".
constexpr std::array connectionWords{"connectionrefused", "connection refused", "connectfailed", "connection failed",
    "timeout", "timed out", "unreachable", "no route", "nodename nor servname", "name resolution", "could not resolve",
    "dns", "connectionreset", "connection reset", "eof", "network is down", "posixerrorcode", "connectionfailed"};

// A case-sensitive substring search, so table entries must be written in lower case and the caller
// must pass lowercased text. N is deduced, which lets tables of different lengths share it.
template <std::size_t N>
bool containsAny(std::string_view text, const std::array<const char*, N>& words)
{
    return std::any_of(
        words.begin(), words.end(), [&](const char* word) { return text.find(word) != std::string_view::npos; });
}

// Response codes that say the credentials themselves were refused: none at all (many IMAP servers
// answer a bad login with a bare NO), RFC 5530 AUTHENTICATIONFAILED and EXPIRED, SMTP 535.
bool refusesCredentials(const std::optional<std::string>& responseCode)
{
    if (!responseCode) {
        return true;
    }
    // Lowercased so that "AUTHENTICATIONFAILED" matches. Any other code, such as "UNAVAILABLE",
    // says nothing about the password, and the refused login ends as other.
    const std::string code = Ascii::lowercased(*responseCode);
    return code == "authenticationfailed" || code == "expired" || code == "535";
}

std::string payloadName(const Failure& failure)
{
    return failure.errorName.empty() ? std::string("MailServerFailure") : failure.errorName;
}

// The order of the tests decides when a text fits several tables: "certificate expired, connection
// failed" is reported as certificate, because that table is searched before the connection words.
MailServerError classifyByText(const Failure& failure, std::string_view host)
{
    const std::string text = Ascii::lowercased(failure.description) + " " + Ascii::lowercased(failure.errorName);
    // A chain that verified cannot be the reason, however the text reads.
    if (failure.certificate != Failure::Certificate::trusted && containsAny(text, certificateWords)) {
        return MailServerError::certificate(std::string(host));
    }
    if (failure.step == Failure::Step::login && containsAny(text, loginWords)) {
        return MailServerError::wrongPassword();
    }
    if (text.find("starttls") != std::string::npos && containsAny(text, startTLSQualifiers)) {
        return MailServerError::tlsNotOffered(std::string(host));
    }
    if (containsAny(text, connectionWords)) {
        return MailServerError::unreachable(std::string(host));
    }
    return MailServerError::other(payloadName(failure));
}

// Nothing for a number outside the table: the caller then leaves the transport at none and the
// text decides.
std::optional<Failure::Transport> transportFromErrno(int value)
{
    switch (value) {
    case ECONNREFUSED:
        return Failure::Transport::refused;
    case ETIMEDOUT:
        return Failure::Transport::timedOut;
    case EHOSTUNREACH:
    case ENETUNREACH:
        return Failure::Transport::noRoute;
    case ENETDOWN:
        return Failure::Transport::networkDown;
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE:
    case ENOTCONN:
        return Failure::Transport::connectionLost;
    default:
        return std::nullopt;
    }
}

std::string typeName(const std::exception& error)
{
    // typeid on a reference to a polymorphic class yields the dynamic type, so the name is that of
    // the exception actually thrown. The raw name stands in when demangling gives nothing.
    return demangledName(typeid(error)).value_or(typeid(error).name());
}

// These strings serve both what() and logCode(), so renaming one changes both. They are literals,
// so the returned view stays valid after the error is gone.
constexpr std::string_view codeOf(MailServerError::Case kind) noexcept
{
    switch (kind) {
    case MailServerError::Case::certificate:
        return "certificate";
    case MailServerError::Case::certificateName:
        return "certificateName";
    case MailServerError::Case::unreachable:
        return "unreachable";
    case MailServerError::Case::tlsNotOffered:
        return "tlsNotOffered";
    case MailServerError::Case::rejected:
        return "rejected";
    case MailServerError::Case::mailboxMissing:
        return "mailboxMissing";
    case MailServerError::Case::other:
        return "other";
    case MailServerError::Case::wrongPassword:
        return "wrongPassword";
    case MailServerError::Case::protocolError:
        return "protocolError";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn about a case added without a code.
    return "other";
}

// For diagnosis only; payloads are hosts, folder names, type names and short texts, never credentials.
std::string describe(MailServerError::Case kind, const std::string& payload)
{
    std::string text = "MailServerError.";
    text += codeOf(kind);
    // wrongPassword has no payload and so gets no brackets; mailboxMissing with the payload INBOX
    // reads "MailServerError.mailboxMissing(INBOX)".
    if (kind != MailServerError::Case::wrongPassword) {
        text += "(" + payload + ")";
    }
    return text;
}

}  // namespace

// The base class is initialised first, so describe reads the payload before payload_ takes it over
// by move.
MailServerError::MailServerError(Case kind, std::string payload)
    : std::runtime_error(describe(kind, payload))
    , kind_(kind)
    , payload_(std::move(payload))
{
}

MailServerError MailServerError::certificateName(std::string host)
{
    return {Case::certificateName, std::move(host)};
}

MailServerError MailServerError::certificate(std::string host)
{
    return {Case::certificate, std::move(host)};
}

MailServerError MailServerError::unreachable(std::string host)
{
    return {Case::unreachable, std::move(host)};
}

MailServerError MailServerError::tlsNotOffered(std::string host)
{
    return {Case::tlsNotOffered, std::move(host)};
}

MailServerError MailServerError::rejected(std::string reason)
{
    return {Case::rejected, std::move(reason)};
}

MailServerError MailServerError::mailboxMissing(std::string name)
{
    return {Case::mailboxMissing, std::move(name)};
}

MailServerError MailServerError::other(std::string text)
{
    return {Case::other, std::move(text)};
}

MailServerError MailServerError::wrongPassword()
{
    return {Case::wrongPassword, {}};
}

MailServerError MailServerError::protocolError(std::string name)
{
    return {Case::protocolError, std::move(name)};
}

std::string_view MailServerError::logCode() const noexcept
{
    return codeOf(kind_);
}

MailServerError MailServerError::classify(const MailServerFailure& failure, std::string_view host)
{
    const std::string hostName(host);
    if (failure.certificate == Failure::Certificate::otherName) {
        return certificateName(hostName);
    }
    if (failure.certificate == Failure::Certificate::rejected) {
        return certificate(hostName);
    }
    // Only notChecked and trusted are left here. A handshake that failed before the certificate
    // was checked counts as a certificate failure.
    if (failure.transport == Failure::Transport::tlsHandshake) {
        // A handshake that broke after the chain was accepted is a broken connection, not a certificate.
        return failure.certificate == Failure::Certificate::trusted ? unreachable(hostName) : certificate(hostName);
    }
    // Tested before the reply, so a lost connection is reported as unreachable even when a reply
    // was recorded too.
    if (failure.transport != Failure::Transport::none) {
        return unreachable(hostName);
    }
    if (failure.startTLSMissing) {
        return tlsNotOffered(hostName);
    }
    // Every path in this block returns, so once a reply is recorded the description is never
    // searched for keywords.
    if (failure.reply != Failure::Reply::none) {
        // The server answered, so the connection and its TLS are fine; only its answer matters.
        if (failure.step == Failure::Step::startTLS) {
            return tlsNotOffered(hostName);
        }
        // A temporary refusal fails this test and ends as other, so an SMTP 4xx during login is
        // not mistaken for a wrong password.
        if (failure.step == Failure::Step::login && failure.reply == Failure::Reply::refused
            && refusesCredentials(failure.responseCode)) {
            return wrongPassword();
        }
        // After BAD or a reply that did not parse, the client's view of the session is no longer
        // the server's: the connection must not carry another command.
        if (failure.reply == Failure::Reply::protocolError) {
            return protocolError(payloadName(failure));
        }
        return other(payloadName(failure));
    }
    return classifyByText(failure, host);
}

MailServerError MailServerError::classify(const std::exception& error, std::string_view host)
{
    // Returned before any matching, since reclassifying by text could change the case and would
    // lose the payload.
    if (const auto* known = dynamic_cast<const MailServerError*>(&error)) {
        return *known;
    }
    // The step keeps its default, command, so an exception that is not already a MailServerError
    // cannot become wrongPassword here.
    Failure failure;
    failure.description = error.what();
    failure.errorName = typeName(error);
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        const auto& category = system->code().category();
        // An error number has errno meaning only in these categories; in another one the same
        // value could stand for something unrelated.
        if (category == std::generic_category() || category == std::system_category()) {
            if (const auto transport = transportFromErrno(system->code().value())) {
                failure.transport = *transport;
            }
        }
    }
    MailServerError classified = classify(failure, host);
    // A URL loading failure that no table names is still a failure to reach the server.
    if (classified.kind() == Case::other && dynamic_cast<const URLError*>(&error)) {
        return unreachable(std::string(host));
    }
    return classified;
}

}  // namespace corvane
