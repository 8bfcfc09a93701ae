#pragma once

#include "TemporaryDirectory.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace corvane::testing {

class ChildProcess;

// A loopback SMTP server on Debian's aiosmtpd (tests/fixtures/smtp-sink) that keeps every message
// it receives with its envelope, and answers a chosen phase with a chosen reply on request. The
// relay behind DovecotServer's submission service. Start it once per test program; the destructor
// stops it and waits for it.
class SMTPSink {
public:
    struct Message {
        std::string from;
        std::vector<std::string> recipients;
        // As received, after SMTP's framing (dot-stuffing, the final dot) is taken off.
        std::string content;
    };

    enum class Phase { mailFrom, rcptTo, content };

    SMTPSink();
    ~SMTPSink();
    SMTPSink(const SMTPSink&) = delete;
    SMTPSink& operator=(const SMTPSink&) = delete;

    std::uint16_t port() const { return port_; }

    // Every command of the phase gets `reply` (e.g. "451 4.7.1 Try again later") until cleared.
    void refuse(Phase phase, const std::string& reply) const;
    void clearRefusals() const;

    // The messages received so far, oldest first.
    std::vector<Message> messages() const;
    // Waits until at least `count` messages are in, or `timeout` passes; returns what is there.
    std::vector<Message> waitForMessages(std::size_t count, std::chrono::milliseconds timeout) const;
    void clearMessages() const;

private:
    std::filesystem::path spool() const { return directory_.path() / "spool"; }
    std::filesystem::path control() const { return directory_.path() / "control"; }

    TemporaryDirectory directory_;
    std::uint16_t port_ = 0;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace corvane::testing
