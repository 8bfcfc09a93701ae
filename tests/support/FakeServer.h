#pragma once

#include "TemporaryDirectory.h"

#include "Auth/HTTPTransport.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane {
class URLSession;
}

namespace corvane::testing {

class ChildProcess;

// One server of the fake-server kit (tests/fixtures/fake-server/kit.py): a provider's REST API
// played on 127.0.0.1 over HTTPS, with a test CA made at start that only transport() trusts.
// The constructor starts the process and waits until it listens; the destructor stops it and
// waits for it. Starting takes a fraction of a second. All calls are safe from any thread.
class FakeServer {
public:
    // One request as the server received it.
    struct Request {
        // As sent: "GET /gmail/v1/users/me/messages?maxResults=1 HTTP/1.1".
        std::string requestLine;
        std::string method;
        // The path and query, still percent-encoded.
        std::string target;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;

        // The first header of that name, compared without regard to case.
        std::optional<std::string> header(const std::string& name) const;
        // The path without the query, still percent-encoded.
        std::string path() const;
        // The raw query text after "?", empty when there is none.
        std::string query() const;
        // The body read as JSON; throws when it is not.
        nlohmann::json bodyJson() const;
    };

    // The next `count` requests that match `method` and `pathPrefix` (when set) get `status`
    // with the server's own error body for `reason`, or with `body` when set; or, with `drop`,
    // lose their connection without an answer. Faults added earlier are used up first.
    struct Fault {
        int count = 1;
        int status = 500;
        std::optional<std::string> reason;
        std::optional<std::string> body;
        std::vector<std::pair<std::string, std::string>> headers;
        bool drop = false;
        // With `drop`: the request is carried out first and only its answer is lost.
        bool afterHandling = false;
        std::optional<std::string> method;
        std::optional<std::string> pathPrefix;
    };

    // `service`: the server's file beside the kit, such as "gmail.py".
    explicit FakeServer(const std::string& service);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    std::uint16_t port() const { return port_; }
    // "https://127.0.0.1:PORT" followed by `path`.
    std::string url(const std::string& path) const;
    const std::filesystem::path& authorityFile() const { return authority_; }
    // A transport that trusts this server's CA and nothing else.
    HTTPTransport transport() const;
    // One transport for a client that talks to several of the kit's servers: it trusts their CAs
    // and nothing else. Their certificates go to a file in `folder`.
    static HTTPTransport transport(const std::vector<const FakeServer*>& servers, const std::filesystem::path& folder);

    // Every API request so far (control requests aside), oldest first.
    std::vector<Request> requests() const;
    void clearRequests() const;

    void inject(const Fault& fault) const;
    void injectStatus(int status, int count = 1, std::optional<std::string> reason = std::nullopt) const;
    // The next `count` requests get `status` with exactly `body`.
    void injectAnswer(int status, std::string body, int count = 1) const;
    void injectDrop(int count = 1) const;
    void clearFaults() const;
    // Only these bearer tokens pass from now on; nothing means any token does.
    void acceptTokens(std::optional<std::vector<std::string>> tokens) const;

    // A command of the server's own control interface; its JSON answer. Throws
    // std::runtime_error when the server refuses it.
    nlohmann::json control(const std::string& command, const nlohmann::json& payload = nlohmann::json::object()) const;

private:
    TemporaryDirectory directory_;
    std::unique_ptr<ChildProcess> process_;
    std::filesystem::path authority_;
    std::uint16_t port_ = 0;
    std::shared_ptr<const URLSession> session_;
};

}  // namespace corvane::testing
