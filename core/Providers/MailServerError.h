#pragma once

#include "Providers/MailServerFailure.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvane {

// The one error of every IMAP and SMTP operation, classified by what the caller must do next.
// It has no user-visible text: views pick a localised text by case.
class MailServerError : public std::runtime_error {
public:
    enum class Case {
        // The TLS handshake failed over the server's certificate: not trusted, or not checked to
        // the end; payload: host.
        certificate,
        // The server's certificate is trusted but made out for another host name; payload: host.
        certificateName,
        // The server cannot be reached, the connection broke, or there is no open connection; payload: host.
        unreachable,
        // The endpoint needs STARTTLS and the server does not offer it; payload: host.
        tlsNotOffered,
        // Refused by the SMTP server during a submission step, or by the program's rules; payload: reason.
        rejected,
        // A folder the operation needs does not exist locally; payload: its path or role name.
        mailboxMissing,
        // Anything else; payload: an error type name or a short English text.
        other,
        // The server refused the login, or no password is stored; no payload.
        wrongPassword,
        // The server answered BAD, or its reply did not parse: the session can no longer be trusted
        // and its connection is dropped; payload: the library error's or reply's type name.
        protocolError,
    };

    static MailServerError certificate(std::string host);
    static MailServerError certificateName(std::string host);
    static MailServerError unreachable(std::string host);
    static MailServerError tlsNotOffered(std::string host);
    static MailServerError rejected(std::string reason);
    static MailServerError mailboxMissing(std::string name);
    static MailServerError other(std::string text);
    static MailServerError wrongPassword();
    static MailServerError protocolError(std::string name);

    // `host` is the host of the endpoint the failing client was built for, never one read from the
    // error. Decides on the structured facts first (TLS verification, transport, the step and the
    // server's reply) and falls back to keyword tables over the description only when those settle
    // nothing. A rejected password needs a failed login step. Pure; any thread.
    static MailServerError classify(const MailServerFailure& failure, std::string_view host);
    // A MailServerError comes back unchanged; a std::system_error carrying an errno is read as a
    // transport failure; any other exception is classified by its text and named by its type.
    static MailServerError classify(const std::exception& error, std::string_view host);

    Case kind() const noexcept { return kind_; }
    // Empty for wrongPassword.
    const std::string& payload() const noexcept { return payload_; }
    // A fixed short code per case, for logs and the queue's stored error code; the payload never enters it.
    std::string_view logCode() const noexcept;

    friend bool operator==(const MailServerError& lhs, const MailServerError& rhs) noexcept
    {
        return lhs.kind_ == rhs.kind_ && lhs.payload_ == rhs.payload_;
    }

private:
    MailServerError(Case kind, std::string payload);

    Case kind_;
    std::string payload_;
};

}  // namespace corvane
