#pragma once

#include "TemporaryDirectory.h"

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

// A TLS server on 127.0.0.1 (port 0) that plays one script per accepted connection, for what a
// real server will not do on request: garbage, a dropped connection, a literal that claims
// gigabytes, a response that never ends, silence. Its certificate (for 127.0.0.1) is made at start;
// clients trust it through certificateFile().
class ScriptedIMAPServer {
public:
    // One accepted connection, as the script sees it.
    class Session {
    public:
        // False once the client is gone.
        bool send(const std::string& text);
        // The next line from the client without CRLF; nothing once the client has closed.
        std::optional<std::string> readLine();
        // The tag of the last line read.
        const std::string& tag() const { return tag_; }
        // Reads lines until one holds `command` (upper case, e.g. "LOGIN"); false at end of input.
        bool expect(const std::string& command);
        // Answers the greeting, the CAPABILITY and LOGIN steps of a client with these capabilities.
        void greetAndLogIn(const std::string& capabilities = "IMAP4rev1 UIDPLUS");
        // Waits until the client is gone or `stop` is requested.
        void waitForClose();

    private:
        friend class ScriptedIMAPServer;
        ssl_st* ssl_ = nullptr;
        std::string buffer_;
        std::string tag_;
    };

    using Script = std::function<void(Session&)>;

    explicit ScriptedIMAPServer(Script script);
    ~ScriptedIMAPServer();
    ScriptedIMAPServer(const ScriptedIMAPServer&) = delete;
    ScriptedIMAPServer& operator=(const ScriptedIMAPServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::filesystem::path certificateFile() const { return directory_.path() / "server.pem"; }
    // Every line the clients sent, in order.
    std::vector<std::string> received() const;

private:
    void serve(std::stop_token stop);

    TemporaryDirectory directory_;
    Script script_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::unique_ptr<ssl_ctx_st, void (*)(ssl_ctx_st*)> context_;
    mutable std::mutex mutex_;
    std::vector<std::string> received_;
    std::jthread thread_;
};

}  // namespace corvane::testing
