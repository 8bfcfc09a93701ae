#pragma once

#include <optional>
#include <string>

namespace corvane {

// What an IMAP or SMTP adapter knows about a failed library operation, translated from the
// library's own codes so that no library type leaves the adapter. MailServerError::classify
// decides on these facts; the description is read only when they settle nothing.
struct MailServerFailure {
    // The step that failed: only a refused login can mean a rejected password.
    enum class Step { connect, startTLS, login, command };

    // A failure below the protocol, from the library's error code or the socket's errno.
    enum class Transport {
        none,
        refused,
        timedOut,
        noRoute,
        networkDown,
        nameResolution,
        connectionLost,
        tlsHandshake
    };

    // The outcome of verifying the server's certificate chain and host name, when the handshake got that far.
    // otherName: the chain is trusted, but the certificate is made out for another host name.
    enum class Certificate { notChecked, trusted, rejected, otherName };

    // How the server answered the failed command, when it answered at all.
    enum class Reply {
        none,
        // IMAP NO, SMTP 5xx.
        refused,
        // SMTP 4xx: try again later.
        temporarilyRefused,
        // IMAP BAD or a reply that did not parse.
        protocolError,
    };

    Step step = Step::command;
    Transport transport = Transport::none;
    Certificate certificate = Certificate::notChecked;
    Reply reply = Reply::none;
    // The server's response code: an IMAP bracketed code without brackets ("AUTHENTICATIONFAILED",
    // "UNAVAILABLE") or an SMTP reply code ("535").
    std::optional<std::string> responseCode;
    // The server's capabilities lacked the STARTTLS that the endpoint requires.
    bool startTLSMissing = false;
    // The library's or the server's text, for the last-resort keyword match. Never a credential.
    std::string description;
    // The name of the library error or exception type; the payload when nothing else fits.
    std::string errorName;

    friend bool operator==(const MailServerFailure&, const MailServerFailure&) = default;
};

}  // namespace corvane
