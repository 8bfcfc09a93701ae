/*
 * Opens TCP connections under one deadline and one stop token that cover every step. connect() has
 * the host resolved on another thread, then tries the addresses in the resolver's order, each on a
 * fresh non-blocking socket. After starting an attempt it calls wait(), which polls the socket
 * together with the wake event that the stop callback signals. A failed step shows as an invalid
 * descriptor or false, without a reason.
 */
#include "Platform/TCPConnector.h"

#include "Platform/DetachedCall.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

namespace corvane {

namespace {

// A copy of one resolver entry that stays usable after the resolver's own list is freed.
struct Address {
    int family = 0;
    sockaddr_storage storage{};
    socklen_t length = 0;
};

// What a resolution's thread hands back; shared, because the caller may stop waiting first.
std::vector<Address> resolveBlocking(const std::string& host, std::uint16_t port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG | AI_NUMERICSERV;
    addrinfo* head = nullptr;
    const std::string service = std::to_string(port);
    // A failed look-up gives an empty list, so connect() ends as it does when no address accepts.
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &head) != 0) {
        return {};
    }
    const std::unique_ptr<addrinfo, void (*)(addrinfo*)> owned(head, freeaddrinfo);
    std::vector<Address> addresses;
    for (const addrinfo* entry = head; entry; entry = entry->ai_next) {
        if (entry->ai_addrlen > sizeof(sockaddr_storage)) {
            continue;
        }
        Address address;
        address.family = entry->ai_family;
        std::copy_n(reinterpret_cast<const unsigned char*>(entry->ai_addr), entry->ai_addrlen,
            reinterpret_cast<unsigned char*>(&address.storage));
        address.length = entry->ai_addrlen;
        addresses.push_back(address);
    }
    return addresses;
}

}  // namespace

TCPConnector::TCPConnector(std::chrono::steady_clock::time_point deadline, std::stop_token stop)
    : deadline_(deadline)
    , stop_(std::move(stop))
{
    // A token already stopped runs the callback right here, so wake_ must exist by now; the member
    // order ensures it.
    onStop_.emplace(stop_, std::function<void()>([this] { wake_.signal(); }));
}

// The stop callback goes first: it may be running and still use the wake event.
TCPConnector::~TCPConnector()
{
    onStop_.reset();
}

bool TCPConnector::wait(int fd, short events)
{
    while (true) {
        if (stop_.stop_requested()) {
            return false;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline_) {
            return false;
        }
        // Rounded up, so 0.4 ms left becomes a 1 ms poll rather than a zero timeout that would
        // spin until the deadline.
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - now).count();
        pollfd fds[2] = {{fd, events, 0}, {wake_.fd(), POLLIN, 0}};
        // With 90 s left, this poll lasts at most 60 s and the loop then polls for the rest.
        const int ready = ::poll(fds, 2, static_cast<int>(std::min<long long>(remaining, 60'000)));
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (fds[1].revents != 0) {
            return false;
        }
        if (fds[0].revents != 0) {
            // Errors and hang-ups count as ready: the next call on the socket reports them.
            return true;
        }
    }
}

UniqueFd TCPConnector::connect(const std::string& host, std::uint16_t port)
{
    // c_str() would cut the name at an embedded zero byte, and a different host would be looked
    // up.
    if (host.empty() || port == 0 || host.find('\0') != std::string::npos || stop_.stop_requested()) {
        return {};
    }
    // Captured by value, because the thread may still use both after this call has returned.
    const std::optional<std::vector<Address>> addresses
        = detachedCall([host, port] { return resolveBlocking(host, port); }, deadline_, stop_);
    if (!addresses) {
        return {};
    }

    for (const Address& address : *addresses) {
        UniqueFd socket(::socket(address.family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!socket) {
            continue;
        }
        if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address.storage), address.length) != 0
            && errno != EINPROGRESS) {
            continue;
        }
        if (!wait(socket.get(), POLLOUT)) {
            // A stop or the deadline ends the whole search, while a poll failure only gives up
            // this address.
            if (stop_.stop_requested() || std::chrono::steady_clock::now() >= deadline_) {
                return {};
            }
            continue;
        }
        // Writable only means that the attempt has ended; SO_ERROR tells how, with 0 for a
        // connection made.
        int socketError = 0;
        socklen_t length = sizeof socketError;
        if (getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &socketError, &length) != 0 || socketError != 0) {
            continue;
        }
        const int on = 1;
        setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        return socket;
    }
    return {};
}

}  // namespace corvane
