/*
 * Runs a small HTTP server on the loopback interface until one request is accepted as the
 * redirect, and hands its URL to a waiting caller. The constructor binds the port, so the redirect
 * address is known before listen() starts the serving thread. That thread polls its sockets,
 * collects each request up to the blank line and lets answer() judge it. The outcome crosses to
 * waitForRedirect() in redirect_ or failed_, guarded by mutex_ and announced through changed_.
 * cancel(), which the destructor also calls, stops and joins the thread.
 */
#include "Platform/LoopbackRedirectReceiver.h"

#include "Platform/CancellationError.h"
#include "Platform/URLError.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <utility>
#include <vector>

namespace corvane {

namespace {

// A browser sends a request line and a few headers; anything longer is not one.
constexpr std::size_t maximumRequestBytes = 16 * 1024;
// Browsers open spare connections that may never carry a request. Over the loopback interface a
// request arrives at once, so a connection gets little time for it, and past this many the
// oldest is closed for a new one.
constexpr std::size_t maximumConnections = 64;
// Counted from the moment of acceptance; bytes that arrive later do not extend it.
constexpr auto requestTimeLimit = std::chrono::seconds(2);

// Reads errno, so it must directly follow the failed call, before anything else can change it.
[[noreturn]] void throwSystemError(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

void sendAll(int fd, std::string_view bytes)
{
    // The socket is fresh and the answer small, so it fits its buffer; a client that does not
    // read simply loses the rest.
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a connection closed by the browser into an error return; without it
        // SIGPIPE could end the process.
        const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

std::string response(std::string_view status, std::string_view body)
{
    std::string text = "HTTP/1.1 ";
    text += status;
    text += "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
            "Referrer-Policy: no-referrer\r\nConnection: close\r\nContent-Length: ";
    // The length counts bytes, not characters, so a UTF-8 page is announced correctly; an empty
    // body gives 0.
    text += std::to_string(body.size());
    text += "\r\n\r\n";
    text += body;
    return text;
}

// Printable ASCII without spaces, as a request target must be.
bool isTargetText(std::string_view target)
{
    for (const char c : target) {
        // Bytes from 0x80 up are refused whether char is signed or not: they are then either
        // negative or above 0x7f.
        if (c <= 0x20 || c >= 0x7f) {
            return false;
        }
    }
    return !target.empty() && target.front() == '/';
}

}  // namespace

// One accepted socket with the bytes read from it so far. It owns the descriptor, so dropping the
// element from its vector closes the connection.
struct LoopbackRedirectReceiver::Connection {
    UniqueFd socket;
    std::string received;
    std::chrono::steady_clock::time_point deadline;
};

LoopbackRedirectReceiver::LoopbackRedirectReceiver(const Clock& clock, std::string page)
    : clock_(clock)
    , page_(std::move(page))
    , listener_(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0))
{
    if (listener_.get() < 0) {
        throwSystemError("loopback receiver socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the kernel pick a free one; getsockname() below reads back which it was.
    address.sin_port = 0;
    // The loopback address only: no other host may deliver the redirect.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A deep backlog, so that a burst of spare or stalled connections does not leave the
    // browser's waiting for the kernel to retry its handshake.
    if (bind(listener_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener_.get(), SOMAXCONN) != 0) {
        throwSystemError("loopback receiver bind");
    }
    socklen_t length = sizeof address;
    if (getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throwSystemError("loopback receiver address");
    }
    port_ = ntohs(address.sin_port);
}

void LoopbackRedirectReceiver::listen(Acceptance accepts)
{
    // Stored before the thread exists. Starting the thread makes the value visible to it, so no
    // lock is needed.
    accepts_ = std::move(accepts);
    thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
}

LoopbackRedirectReceiver::~LoopbackRedirectReceiver()
{
    cancel();
}

std::string LoopbackRedirectReceiver::redirectURI() const
{
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void LoopbackRedirectReceiver::cancel()
{
    // Not joinable means that listen() was not called or that an earlier cancel() has finished, so
    // repeated calls do no harm.
    if (!thread_.joinable()) {
        return;
    }
    thread_.request_stop();
    // The stop request alone does not interrupt poll(); the event does. It comes second so that
    // the woken loop finds the stop already requested.
    wake_.signal();
    thread_.join();
    // Connections still in the backlog are refused rather than left waiting.
    listener_ = UniqueFd();
}

std::string LoopbackRedirectReceiver::waitForRedirect(Clock::TimePoint deadline, std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    clock_.waitUntil(lock, changed_, stop, deadline, [this] { return redirect_.has_value() || failed_; });
    // Tested first, so a redirect that has come wins over a deadline or stop reached at the same
    // moment. It is copied, not moved, so a later call can return it again.
    if (redirect_) {
        return *redirect_;
    }
    if (failed_) {
        throw URLError(URLError::Code::cannotLoadFromNetwork);
    }
    if (stop.stop_requested()) {
        throw CancellationError();
    }
    throw URLError(URLError::Code::timedOut);
}

// Checks the request line in steps, from its form through method and path to the caller's
// acceptance, and sends exactly one response whichever way it goes. Only the first line is
// examined; headers are ignored. It changes no member, so a refused request leaves the receiver as
// it was.
std::optional<std::string> LoopbackRedirectReceiver::answer(
    const Connection& connection, std::string_view request) const
{
    // Request line: method, target, version, separated by single spaces.
    const std::string_view line = request.substr(0, request.find("\r\n"));
    const std::size_t firstSpace = line.find(' ');
    // A missing first space is passed on as npos, so the single test below covers both spaces.
    const std::size_t secondSpace = firstSpace == std::string_view::npos ? firstSpace : line.find(' ', firstSpace + 1);
    if (secondSpace == std::string_view::npos || line.substr(secondSpace + 1).substr(0, 5) != "HTTP/") {
        sendAll(connection.socket.get(), response("400 Bad Request", ""));
        return std::nullopt;
    }
    const std::string_view method = line.substr(0, firstSpace);
    // In "GET /oauth2redirect?code=1 HTTP/1.1" the spaces are at 3 and 26, which gives 22
    // characters from position 4.
    const std::string_view target = line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    // Cut before the query or fragment and then compared whole, so "/oauth2redirectx" does not
    // match.
    const std::string_view targetPath = target.substr(0, target.find_first_of("?#"));
    if (method != "GET" || !isTargetText(target) || targetPath != path) {
        sendAll(connection.socket.get(), response("404 Not Found", ""));
        return std::nullopt;
    }
    if (!accepts_(target)) {
        sendAll(connection.socket.get(), response("400 Bad Request", ""));
        return std::nullopt;
    }
    // Sent before run() publishes the redirect, so the browser has been answered by the time the
    // waiting caller goes on.
    sendAll(connection.socket.get(), response("200 OK", page_));
    // Built from the bound port, not from the request's Host header, so it begins just like
    // redirectURI().
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(target);
}

void LoopbackRedirectReceiver::run(std::stop_token stop)
{
    std::vector<Connection> connections;
    // Publishes the outcome, with nothing meaning failure. The change is made under the mutex so
    // that a waiter cannot miss it between testing its condition and going to sleep.
    const auto finish = [this](std::optional<std::string> redirect) {
        {
            std::lock_guard guard(mutex_);
            if (redirect) {
                redirect_ = std::move(redirect);
            } else {
                failed_ = true;
            }
        }
        changed_.notify_all();
    };

    while (!stop.stop_requested()) {
        // Rebuilt each round in a fixed order: the wake event at 0, the listener at 1, and
        // connection i at i + 2. The reading loop relies on this, so `connections` must not change
        // between here and there.
        std::vector<pollfd> watched{{wake_.fd(), POLLIN, 0}, {listener_.get(), POLLIN, 0}};
        auto now = std::chrono::steady_clock::now();
        auto nextDeadline = now + requestTimeLimit;
        for (const Connection& connection : connections) {
            watched.push_back({connection.socket.get(), POLLIN, 0});
            nextDeadline = std::min(nextDeadline, connection.deadline);
        }
        // The cast cuts off part milliseconds and the 1 makes up for it: 1.4 ms left becomes 2, so
        // poll() does not time out just short of the deadline and spin.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextDeadline - now).count() + 1;
        if (poll(watched.data(), watched.size(), static_cast<int>(wait)) < 0) {
            // A signal only interrupted the wait; the next round tests for a stop and computes the
            // time afresh. Any other error ends the service and is reported to the waiter as a
            // failure.
            if (errno == EINTR) {
                continue;
            }
            finish(std::nullopt);
            return;
        }
        // The wake event is never read empty, since only cancel() signals it and the loop ends
        // here.
        if (stop.stop_requested()) {
            return;
        }

        now = std::chrono::steady_clock::now();
        std::vector<Connection> kept;
        for (std::size_t index = 0; index < connections.size(); ++index) {
            Connection& connection = connections[index];
            const short events = watched[index + 2].revents;
            bool done = false;
            // Hang-ups and errors also go to recv(), which hands over data still queued before it
            // reports the end.
            if (events & (POLLIN | POLLHUP | POLLERR)) {
                char buffer[4096];
                const ssize_t count = recv(connection.socket.get(), buffer, sizeof buffer, 0);
                if (count <= 0) {
                    // Zero means that the peer has closed its side. EAGAIN and EINTR only mean
                    // nothing for now, so the connection stays for another round.
                    done = count == 0 || (errno != EAGAIN && errno != EINTR);
                } else {
                    connection.received.append(buffer, static_cast<std::size_t>(count));
                    // The search covers all bytes received so far, since the blank line may be
                    // split between two reads.
                    const std::size_t end = connection.received.find("\r\n\r\n");
                    if (end != std::string::npos) {
                        if (auto redirect = answer(connection, std::string_view(connection.received).substr(0, end))) {
                            // One redirect only: nothing else is accepted or answered.
                            listener_ = UniqueFd();
                            finish(std::move(redirect));
                            // Leaving the function destroys `connections`, which closes this
                            // socket and the others.
                            return;
                        }
                        // One request per connection, in line with the "Connection: close" of each
                        // response.
                        done = true;
                    } else if (connection.received.size() > maximumRequestBytes) {
                        sendAll(connection.socket.get(), response("431 Request Header Fields Too Large", ""));
                        done = true;
                    }
                }
            }
            // Both finished and expired connections are left behind in the old vector and closed
            // when it is replaced below. An expired one gets no response.
            if (!done && now < connection.deadline) {
                kept.push_back(std::move(connection));
            }
        }
        connections = std::move(kept);

        if (watched[1].revents & POLLIN) {
            // Takes everything in the backlog; the listener is non-blocking, so accept4() fails
            // instead of waiting once it is empty.
            for (;;) {
                UniqueFd accepted(accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
                if (accepted.get() < 0) {
                    break;
                }
                // Survivors keep their order and new ones go to the back, so the first is the
                // oldest. Testing for equality is enough because connections are added one at a
                // time.
                if (connections.size() == maximumConnections) {
                    connections.erase(connections.begin());
                }
                connections.push_back(Connection{std::move(accepted), {}, now + requestTimeLimit});
            }
        }
    }
}

}  // namespace corvane
