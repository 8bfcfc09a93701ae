#pragma once

#include "Providers/IMAP/SMTPClient.h"
#include "Providers/IMAP/SMTPConnection.h"
#include "Providers/IMAP/ServerEndpoint.h"

#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The SMTP client over libetpan, for one endpoint. It holds no connection: every call opens its
// own, so calls may run on several threads at once. Certificates are always verified; the only
// trust that can be added is a test root through Options.
class NetworkSMTPClient final : public SMTPClient {
public:
    using Options = SMTPConnection::Options;

    // No I/O.
    NetworkSMTPClient(ServerEndpoint endpoint, Options options = {});

    // Connects, logs in and disconnects: the check of an account's SMTP login.
    void verify(const MailCredentials& credentials, std::stop_token stop = {}) const;

    // Envelope addresses are checked before anything is sent: a bad one is `rejected` and the
    // server is never contacted.
    void send(const Bytes& raw, const std::string& from, const std::vector<std::string>& to,
        const MailCredentials& credentials, std::stop_token stop = {}) override;

    // An address fit for MAIL FROM or RCPT TO as we write them: not empty, at most 254 bytes, and
    // no control character, space, "<" or ">", which could end the command or the path early.
    static bool isValidEnvelopeAddress(std::string_view address) noexcept;

    const ServerEndpoint& endpoint() const noexcept { return endpoint_; }

private:
    const ServerEndpoint endpoint_;
    const Options options_;
};

}  // namespace corvane
