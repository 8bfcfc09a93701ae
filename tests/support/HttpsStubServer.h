#pragma once

#include "TestCertificates.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace corvane::testing {

// An HTTPS server on 127.0.0.1 with a test certificate, for the transport and the token client.
// Each connection carries one request; the handler decides the answer and may block (it runs on
// the connection's own thread). Every request is recorded.
class HttpsStubServer {
public:
    struct Request {
        std::string method;
        std::string target;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;

        // The first header of that name, compared without regard to case; empty when absent.
        std::string header(const std::string& name) const;
    };

    struct Response {
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        // Sends a body without end (no length, chunks until the client goes away).
        bool endless = false;
    };

    using Handler = std::function<Response(const Request&)>;

    HttpsStubServer(const TestCertificates& certificates, Handler handler);
    ~HttpsStubServer();
    HttpsStubServer(const HttpsStubServer&) = delete;
    HttpsStubServer& operator=(const HttpsStubServer&) = delete;

    std::uint16_t port() const { return port_; }
    // "https://127.0.0.1:PORT" followed by `path`.
    std::string url(const std::string& path) const;
    std::vector<Request> requests() const;

    static Response json(int status, const std::string& body);

private:
    void acceptLoop();
    void serve(int fd);

    Handler handler_;
    std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> context_;
    int listener_ = -1;
    std::uint16_t port_ = 0;

    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::vector<int> connections_;
    std::vector<std::thread> workers_;
    bool stopping_ = false;
    std::thread acceptor_;
};

}  // namespace corvane::testing
