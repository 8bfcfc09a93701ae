#pragma once

#include "TestCertificates.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct ssl_st;
struct ssl_ctx_st;

namespace corvane::testing {

// An SMTP server on 127.0.0.1 (port 0) that plays one script per accepted connection, for what a
// real server will not do on request: offer no STARTTLS, drop the connection after the final dot,
// slip plain text behind its STARTTLS answer, fall silent. Plain text until the script starts TLS,
// or TLS from the first byte; its certificate is signed by authorityFile().
class ScriptedSMTPServer {
public:
    class Session {
    public:
        // False once the client is gone.
        bool send(const std::string& text);
        // The next line from the client without CRLF; nothing once the client has closed.
        std::optional<std::string> readLine();
        // Reads lines until one starts with `command` (e.g. "EHLO"); false at end of input.
        bool expect(const std::string& command);
        // The TLS handshake after the script's STARTTLS answer.
        bool startTLS();
        // Greeting, EHLO with these extensions and AUTH accepted: a logged-in TLS session.
        void greetAndLogIn(const std::string& extensions = "AUTH PLAIN LOGIN");
        // MAIL, RCPT and DATA accepted, then the content read up to its final dot.
        std::vector<std::string> acceptUntilFinalDot();
        void waitForClose();

    private:
        friend class ScriptedSMTPServer;
        int fd_ = -1;
        ssl_ctx_st* context_ = nullptr;
        ssl_st* ssl_ = nullptr;
        std::string buffer_;
    };

    using Script = std::function<void(Session&)>;

    ScriptedSMTPServer(bool implicitTLS, Script script);
    ~ScriptedSMTPServer();
    ScriptedSMTPServer(const ScriptedSMTPServer&) = delete;
    ScriptedSMTPServer& operator=(const ScriptedSMTPServer&) = delete;

    std::uint16_t port() const { return port_; }
    const std::filesystem::path& authorityFile() const { return certificates_.authorityFile(); }
    // Every line the clients sent, in order, once every session accepted so far has ended (the
    // client may return before the script has read its last line).
    std::vector<std::string> received() const;
    int connections() const { return connections_.load(); }

private:
    void serve(std::stop_token stop);

    TestCertificates certificates_;
    bool implicitTLS_;
    Script script_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::unique_ptr<ssl_ctx_st, void (*)(ssl_ctx_st*)> context_;
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    mutable std::condition_variable sessionEnded_;
    int endedSessions_ = 0;
    std::vector<std::string> received_;
    std::jthread thread_;
};

}  // namespace corvane::testing
