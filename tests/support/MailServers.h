#pragma once

#include "DovecotServer.h"
#include "KeyringSession.h"
#include "Providers/IMAP/IMAPAccounts.h"
#include "Providers/IMAP/IMAPSync.h"
#include "SMTPSink.h"

#include <cstdint>
#include <memory>
#include <string>

namespace corvane::testing {

// Dovecot with its submission service relaying to an SMTP sink, and on request a private keyring
// started before them. Start it once per test program: it takes a second or so.
class MailServers {
public:
    enum class Keyring { none, privateSession };

    explicit MailServers(Keyring keyring = Keyring::none);

    SMTPSink& sink() { return sink_; }
    DovecotServer& dovecot() { return dovecot_; }

    // As the setup window fills them in for the server's one user: IMAP over TLS, submission over
    // STARTTLS.
    IMAPAccounts::Settings accountSettings(const std::string& email) const;
    // An engine for the account that reaches the server's one user over IMAP and submission, both
    // over implicit TLS trusting the test CA.
    std::unique_ptr<IMAPSync> imapEngine(std::int64_t accountId, MailStore store);

private:
    std::unique_ptr<KeyringSession> keyring_;
    SMTPSink sink_;
    DovecotServer dovecot_;
};

}  // namespace corvane::testing
