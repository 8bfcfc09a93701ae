/*
 * Plays a small HTTPS server: one thread accepts connections, and each connection gets a thread of
 * its own that reads one request, records it, asks the handler for the answer and closes. The
 * mutex guards the recorded requests, the open descriptors, the worker list and the stop flag; it
 * is not held during network reads and writes or while the handler runs. Destruction sets the flag
 * and shuts the sockets down to wake blocked threads, then joins the acceptor before the workers.
 */
#include "HttpsStubServer.h"
#include "LoopbackPorts.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <stdexcept>

namespace corvane::testing {

namespace {

bool sameName(const std::string& lhs, const std::string& rhs)
{
    return lhs.size() == rhs.size() && std::equal(lhs.begin(), lhs.end(), rhs.begin(), [](char a, char b) {
        // The casts matter because std::tolower is undefined for negative values other than EOF,
        // which a plain char can hold.
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

const char* reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 502:
        return "Bad Gateway";
    default:
        // Statuses without a case still give a well-formed status line: 404 is sent as "HTTP/1.1
        // 404 Status".
        return "Status";
    }
}

bool writeAll(SSL* ssl, const std::string& bytes)
{
    // Continues from `offset` until all bytes are out. False means the connection can no longer be
    // written to, which is how the endless answer notices that its client has left.
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const int written = SSL_write(ssl, bytes.data() + offset, static_cast<int>(bytes.size() - offset));
        if (written <= 0) {
            return false;
        }
        offset += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

std::string HttpsStubServer::Request::header(const std::string& name) const
{
    for (const auto& [headerName, value] : headers) {
        if (sameName(headerName, name)) {
            return value;
        }
    }
    return {};
}

HttpsStubServer::Response HttpsStubServer::json(int status, const std::string& body)
{
    return Response{status, {{"Content-Type", "application/json"}}, body, false};
}

HttpsStubServer::HttpsStubServer(const TestCertificates& certificates, Handler handler)
    : handler_(std::move(handler))
    , context_(SSL_CTX_new(TLS_server_method()), &SSL_CTX_free)
{
    // OpenSSL writes with plain write(): a client that hangs up must not end the test process.
    std::signal(SIGPIPE, SIG_IGN);
    if (!context_ || SSL_CTX_use_certificate(context_.get(), certificates.serverCertificate()) != 1
        || SSL_CTX_use_PrivateKey(context_.get(), certificates.serverKey()) != 1) {
        throw std::runtime_error("stub server: TLS context");
    }
    listener_ = listenOnLoopback(port_, 16);
    // Started last, because the thread uses the listener, the context and the handler at once. A
    // constructor that throws earlier leaves no thread behind.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

HttpsStubServer::~HttpsStubServer()
{
    {
        // The flag and the shutdowns share one lock with acceptLoop(): a new connection is either
        // in the list and shut down here, or is accepted later and closed there. Shutting down
        // wakes workers blocked on a read or write; their descriptors are closed by serve().
        std::lock_guard guard(mutex_);
        stopping_ = true;
        for (const int fd : connections_) {
            shutdown(fd, SHUT_RDWR);
        }
    }
    // Wakes the blocked accept().
    shutdown(listener_, SHUT_RDWR);
    // Once the acceptor has ended, no worker can be added, so the list taken below is complete.
    acceptor_.join();
    close(listener_);
    std::vector<std::thread> workers;
    {
        std::lock_guard guard(mutex_);
        // Moved out so that the joins happen without the mutex, which each worker needs to finish
        // serve(). A handler that is still blocked holds up the destructor here.
        workers = std::move(workers_);
    }
    for (auto& worker : workers) {
        worker.join();
    }
}

std::string HttpsStubServer::url(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<HttpsStubServer::Request> HttpsStubServer::requests() const
{
    std::lock_guard guard(mutex_);
    return requests_;
}

void HttpsStubServer::acceptLoop()
{
    for (;;) {
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        // Taken only after accept4() returns, so a waiting acceptor does not block the others. It
        // covers the stop check and the registration together, as the destructor relies on.
        std::lock_guard guard(mutex_);
        if (fd < 0 || stopping_) {
            if (fd >= 0) {
                close(fd);
            }
            if (stopping_) {
                return;
            }
            // A failed accept while the server is running is not fatal; the loop tries again.
            continue;
        }
        connections_.push_back(fd);
        workers_.emplace_back([this, fd] { serve(fd); });
    }
}

void HttpsStubServer::serve(int fd)
{
    const std::unique_ptr<SSL, void (*)(SSL*)> ssl(SSL_new(context_.get()), &SSL_free);
    // SSL_set_fd() leaves the descriptor's ownership here, so SSL_free() does not close it; the
    // end of this function does.
    SSL_set_fd(ssl.get(), fd);
    std::string received;
    std::size_t headerEnd = std::string::npos;
    bool ok = SSL_accept(ssl.get()) == 1;
    char buffer[4096];
    while (ok && headerEnd == std::string::npos) {
        const int count = SSL_read(ssl.get(), buffer, sizeof buffer);
        ok = count > 0;
        if (ok) {
            // A read may end in the middle of the head or reach into the body, so the search
            // covers everything received so far.
            received.append(buffer, static_cast<std::size_t>(count));
            headerEnd = received.find("\r\n\r\n");
        }
    }
    Request request;
    std::size_t contentLength = 0;
    if (ok) {
        const std::string head = received.substr(0, headerEnd);
        std::size_t lineEnd = head.find("\r\n");
        const std::string requestLine = head.substr(0, lineEnd);
        const std::size_t space = requestLine.find(' ');
        request.method = requestLine.substr(0, space);
        // The target lies between the first and last space. For "GET /a HTTP/1.1" these are at 3
        // and 6, so 2 characters from position 4 give "/a".
        request.target = requestLine.substr(space + 1, requestLine.rfind(' ') - space - 1);
        // `lineEnd` is the end of the previous line; npos means that the last header has been
        // taken. Lines without a colon are skipped.
        while (lineEnd != std::string::npos) {
            const std::size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            const std::string line
                = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
            const std::size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string value = line.substr(colon + 1);
                value.erase(0, value.find_first_not_of(' '));
                request.headers.emplace_back(line.substr(0, colon), value);
            }
        }
        const std::string length = request.header("Content-Length");
        contentLength = length.empty() ? 0 : std::stoul(length);
        // Whatever arrived behind the blank line is already body; the loop below reads only what
        // is still lacking from Content-Length. Without that header the length is 0 and nothing
        // more is read.
        request.body = received.substr(headerEnd + 4);
        while (ok && request.body.size() < contentLength) {
            const int count = SSL_read(ssl.get(), buffer, sizeof buffer);
            ok = count > 0;
            if (ok) {
                request.body.append(buffer, static_cast<std::size_t>(count));
            }
        }
    }
    if (ok) {
        {
            std::lock_guard guard(mutex_);
            // Recorded before the handler runs, so a test sees the request in requests() even
            // while its answer is held back. A request cut off before its end is not recorded.
            requests_.push_back(request);
        }
        const Response response = handler_(request);
        std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + reason(response.status) + "\r\n";
        for (const auto& [name, value] : response.headers) {
            head += name + ": " + value + "\r\n";
        }
        head += "Connection: close\r\n";
        if (response.endless) {
            head += "\r\n";
            const std::string chunk(64 * 1024, 'x');
            ok = writeAll(ssl.get(), head);
            while (ok) {
                {
                    std::lock_guard guard(mutex_);
                    // Checked between chunks, so that a client that keeps reading cannot keep the
                    // destructor waiting.
                    if (stopping_) {
                        break;
                    }
                }
                ok = writeAll(ssl.get(), chunk);
            }
        } else {
            head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n\r\n";
            writeAll(ssl.get(), head + response.body);
            SSL_shutdown(ssl.get());
        }
    }
    ERR_clear_error();
    std::lock_guard guard(mutex_);
    // Erased and closed under one lock: the system may reuse the number once it is closed, and the
    // destructor must not shut down a descriptor that belongs to something else.
    std::erase(connections_, fd);
    close(fd);
}

}  // namespace corvane::testing
