#pragma once

#include "CoreModel/Bytes.h"
#include "Providers/IMAP/MailCredentials.h"

#include <stop_token>
#include <string>
#include <vector>

namespace corvane {

// Mail submission. Each call is a whole submission: it connects, logs in, sends and disconnects,
// so the caller keeps no connection between sends. Blocks on the network and runs on a worker
// thread; calls may run on several threads at once. Every failure is thrown as a MailServerError;
// a requested stop ends the call with CancellationError.
class SMTPClient {
public:
    virtual ~SMTPClient() = default;

    // `raw` goes out as given, less SMTP's own framing; the caller has left the Bcc header out.
    // `from` and `to` are bare addresses without display names; one RCPT TO per recipient, in order.
    virtual void send(const Bytes& raw, const std::string& from, const std::vector<std::string>& to,
        const MailCredentials& credentials, std::stop_token stop = {})
        = 0;
};

}  // namespace corvane
