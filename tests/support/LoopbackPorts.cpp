/*
 * Gives tests TCP ports on IPv4 without fixed numbers, and a way to probe them. Both freePort()
 * and listenOnLoopback() bind to port 0, let the system choose, and read the choice back with
 * getsockname(); the first releases the port again, the second keeps the socket open.
 */
#include "LoopbackPorts.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace corvane::testing {

std::uint16_t freePort(const char* address)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    inet_pton(AF_INET, address, &socketAddress.sin_addr);
    // `sin_port` is still 0 here, which asks for any unused port on that address.
    if (bind(fd, reinterpret_cast<sockaddr*>(&socketAddress), sizeof socketAddress) != 0) {
        close(fd);
        throw std::runtime_error("no free port");
    }
    socklen_t length = sizeof socketAddress;
    getsockname(fd, reinterpret_cast<sockaddr*>(&socketAddress), &length);
    close(fd);
    return ntohs(socketAddress.sin_port);
}

int listenOnLoopback(std::uint16_t& port, int backlog)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || (backlog > 0 && listen(fd, backlog) != 0)
        || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        throw std::runtime_error("cannot listen on loopback");
    }
    port = ntohs(address.sin_port);
    return fd;
}

bool accepts(const char* address, std::uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_port = htons(port);
    inet_pton(AF_INET, address, &socketAddress.sin_addr);
    // Success means that the system completed the connection, which can happen before the server
    // calls accept(). The server then sees a connection that closes without sending data.
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&socketAddress), sizeof socketAddress) == 0;
    close(fd);
    return connected;
}

}  // namespace corvane::testing
