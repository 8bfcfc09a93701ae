#pragma once

#include "TemporaryDirectory.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace corvane::testing {

// A private Dovecot 2.3 on loopback, for end-to-end IMAP tests. It runs from a temporary folder
// with a test CA and certificates made at start, one passwd-file user with a maildir, rawlogs of
// every session, and these listeners:
// - implicit TLS on 127.0.0.1 (certificate for localhost and 127.0.0.1) and on 127.0.0.2
//   (certificate for wrong.example and mail.wrong.example), port implicitTLSPort();
// - STARTTLS on 127.0.0.1, port startTLSPort();
// - plain text without STARTTLS on 127.0.0.3, port plainPort().
// With a relay port it also runs its submission service, which takes AUTH against the same user
// and relays every message to an SMTP server on 127.0.0.1 at that port (SMTPSink):
// - implicit TLS on 127.0.0.1 and 127.0.0.2 (certificates as for IMAP), port submissionsPort();
// - STARTTLS on 127.0.0.1, port submissionPort().
// Works as root (login processes as dovenull, mail owned by dovecot, no chroot). Start it once per
// test program: starting takes a second or so. The destructor stops it and waits for it.
class DovecotServer {
public:
    DovecotServer();
    explicit DovecotServer(std::uint16_t submissionRelayPort);
    ~DovecotServer();
    DovecotServer(const DovecotServer&) = delete;
    DovecotServer& operator=(const DovecotServer&) = delete;

    std::uint16_t implicitTLSPort() const { return implicitTLSPort_; }
    std::uint16_t startTLSPort() const { return startTLSPort_; }
    std::uint16_t plainPort() const { return plainPort_; }
    // Zero without a relay.
    std::uint16_t submissionsPort() const { return submissionsPort_; }
    std::uint16_t submissionPort() const { return submissionPort_; }

    // The CA that signed the server's certificates, and one that signed nothing here.
    std::filesystem::path caFile() const { return directory_.path() / "ca.pem"; }
    std::filesystem::path otherCAFile() const { return directory_.path() / "other-ca.pem"; }

    const std::string& user() const { return user_; }
    const std::string& password() const { return password_; }

    // Runs doveadm against this instance; returns its output, throws when it fails.
    std::string doveadm(const std::vector<std::string>& arguments, const std::string& input = {}) const;
    // The UIDs of a mailbox of the user, as the server sees them.
    std::vector<std::uint32_t> uids(const std::string& mailbox) const;
    // Saves an RFC 5322 message into a mailbox of the user.
    void save(const std::string& mailbox, const std::string& message) const;

    // Saves many messages into a mailbox at once (doveadm import of a maildir written for it);
    // much faster than one save each. "INBOX" is the inbox.
    void saveAll(const std::string& mailbox, const std::vector<std::string>& messages) const;

    // Everything the server's rawlogs hold so far (pre- and post-login sessions), in no set order.
    std::string rawlog() const;
    void clearRawlog() const;

    // The server's own log so far: one line per login attempt and disconnect of every service,
    // so a test can tell whether a client reached it at all.
    std::string log() const;

private:
    void writeConfiguration() const;
    void waitUntilListening() const;

    TemporaryDirectory directory_;
    std::string user_ = "anna";
    std::string password_ = "correct horse battery";
    std::uint16_t implicitTLSPort_ = 0;
    std::uint16_t startTLSPort_ = 0;
    std::uint16_t plainPort_ = 0;
    std::uint16_t relayPort_ = 0;
    std::uint16_t submissionsPort_ = 0;
    std::uint16_t submissionPort_ = 0;
    pid_t master_ = -1;
};

}  // namespace corvane::testing
