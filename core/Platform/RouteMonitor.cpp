#include "Platform/RouteMonitor.h"

#include "Platform/Log.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace corvane {
namespace {

// Kernel buffers for dump replies stay well below this.
constexpr std::size_t receiveBufferSize = 64 * 1024;

// Copies a structure out of received bytes, which carry no alignment promise.
template <typename T>
std::optional<T> readAt(std::span<const std::byte> bytes, std::size_t offset)
{
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) {
        return std::nullopt;
    }
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

bool nextHopUp(unsigned flags)
{
    return (flags & (RTNH_F_DEAD | RTNH_F_LINKDOWN)) == 0;
}

// A multipath route is usable when one of its next hops is.
bool anyNextHopUp(std::span<const std::byte> nextHops)
{
    std::size_t offset = 0;
    while (const auto nextHop = readAt<rtnexthop>(nextHops, offset)) {
        if (nextHop->rtnh_len < sizeof(rtnexthop) || nextHop->rtnh_len > nextHops.size() - offset) {
            return false;
        }
        if (nextHopUp(nextHop->rtnh_flags)) {
            return true;
        }
        offset += RTNH_ALIGN(nextHop->rtnh_len);
    }
    return false;
}

// `message` is one whole netlink message of type RTM_NEWROUTE.
bool isUsableDefaultRoute(std::span<const std::byte> message)
{
    const auto route = readAt<rtmsg>(message, NLMSG_HDRLEN);
    if (!route) {
        return false;
    }
    if (route->rtm_family != AF_INET && route->rtm_family != AF_INET6) {
        return false;
    }
    // Cached clones are per-destination copies, not routes of the table.
    if (route->rtm_dst_len != 0 || route->rtm_type != RTN_UNICAST || (route->rtm_flags & RTM_F_CLONED) != 0) {
        return false;
    }
    bool up = nextHopUp(route->rtm_flags);
    // rtm_table holds only 8 bits; a longer table id comes in RTA_TABLE.
    std::uint32_t table = route->rtm_table;
    std::size_t offset = NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(rtmsg));
    while (const auto attribute = readAt<rtattr>(message, offset)) {
        if (attribute->rta_len < sizeof(rtattr) || attribute->rta_len > message.size() - offset) {
            return false;
        }
        const auto payload = message.subspan(offset + RTA_LENGTH(0), attribute->rta_len - RTA_LENGTH(0));
        switch (attribute->rta_type & NLA_TYPE_MASK) {
        case RTA_TABLE:
            if (const auto id = readAt<std::uint32_t>(payload, 0)) {
                table = *id;
            }
            break;
        case RTA_MULTIPATH:
            up = up && anyNextHopUp(payload);
            break;
        default:
            break;
        }
        offset += RTA_ALIGN(attribute->rta_len);
    }
    return table == RT_TABLE_MAIN && up;
}

void throwErrno(const char* what)
{
    throw std::system_error(errno, std::system_category(), what);
}

int openRouteSocket()
{
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0) {
        throwErrno("socket(NETLINK_ROUTE)");
    }
    return fd;
}

void bindRouteSocket(int fd, std::uint32_t groups)
{
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = groups;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        throwErrno("bind(NETLINK_ROUTE)");
    }
}

// Receives one datagram; nothing when none is waiting. Datagrams that do not come from the
// kernel are dropped: any local process may send to our port, only the kernel speaks for the routes.
std::optional<std::span<const std::byte>> receiveFromKernel(int fd, std::vector<std::byte>& buffer)
{
    for (;;) {
        sockaddr_nl sender{};
        iovec part{buffer.data(), buffer.size()};
        msghdr header{};
        header.msg_name = &sender;
        header.msg_namelen = sizeof(sender);
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        const ssize_t length = recvmsg(fd, &header, MSG_DONTWAIT);
        if (length < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                return std::nullopt;
            }
            throwErrno("recvmsg(NETLINK_ROUTE)");
        }
        if ((header.msg_flags & MSG_TRUNC) != 0) {
            throw std::runtime_error("rtnetlink datagram truncated");
        }
        if (sender.nl_pid != 0) {
            continue;
        }
        return std::span<const std::byte>(buffer.data(), static_cast<std::size_t>(length));
    }
}

}  // namespace

RouteDump::Progress RouteDump::read(std::span<const std::byte> datagram)
{
    std::size_t offset = 0;
    while (progress_ == Progress::incomplete && offset < datagram.size()) {
        const auto header = readAt<nlmsghdr>(datagram, offset);
        if (!header || header->nlmsg_len < NLMSG_HDRLEN || header->nlmsg_len > datagram.size() - offset) {
            progress_ = Progress::failed;
            break;
        }
        const auto message = datagram.subspan(offset, header->nlmsg_len);
        offset += NLMSG_ALIGN(header->nlmsg_len);
        if (header->nlmsg_seq != sequence_) {
            continue;
        }
        // The kernel goes on to the end of an interrupted dump, and takes no new request on this
        // socket until it has been read out.
        if ((header->nlmsg_flags & NLM_F_DUMP_INTR) != 0) {
            interrupted_ = true;
        }
        switch (header->nlmsg_type) {
        case NLMSG_DONE:
            // A dump that broke off carries the negative errno after the header.
            if (const auto status = readAt<int>(message, NLMSG_HDRLEN); status && *status < 0) {
                progress_ = Progress::failed;
            } else {
                progress_ = interrupted_ ? Progress::interrupted : Progress::complete;
            }
            break;
        case NLMSG_ERROR:
            progress_ = Progress::failed;
            break;
        case RTM_NEWROUTE:
            if (isUsableDefaultRoute(message)) {
                defaultRoute_ = true;
            }
            break;
        default:
            break;
        }
    }
    return progress_;
}

RouteMonitor::RouteMonitor(Report report, Failure failed)
    : report_(std::move(report))
    , failed_(std::move(failed))
    , changes_(openRouteSocket())
    , dumps_(openRouteSocket())
    , buffer_(receiveBufferSize)
{
    // Subscribed before the first dump, so no change can fall between the two.
    bindRouteSocket(changes_.get(), RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE);
    bindRouteSocket(dumps_.get(), 0);
    thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
}

RouteMonitor::~RouteMonitor()
{
    cancel();
}

void RouteMonitor::cancel()
{
    if (!thread_.joinable()) {
        return;
    }
    thread_.request_stop();
    wake_.signal();
    thread_.join();
}

void RouteMonitor::run(std::stop_token stop)
{
    try {
        for (;;) {
            const auto hasDefaultRoute = readRoutes(stop);
            if (!hasDefaultRoute) {
                return;
            }
            report_(*hasDefaultRoute);
            // Waits for the next batch of changes.
            for (;;) {
                pollfd watched[2] = {{wake_.fd(), POLLIN, 0}, {changes_.get(), POLLIN, 0}};
                if (poll(watched, 2, -1) < 0) {
                    if (errno == EINTR) {
                        continue;
                    }
                    throwErrno("poll");
                }
                if (stop.stop_requested() || watched[0].revents != 0) {
                    return;
                }
                if (drainChanges()) {
                    break;
                }
            }
        }
    } catch (const std::exception& error) {
        Log::error("sync", std::string("Bevakningen av nätverksvägarna avbröts: ") + error.what());
        failed_();
    }
}

bool RouteMonitor::drainChanges()
{
    bool changed = false;
    for (;;) {
        try {
            if (!receiveFromKernel(changes_.get(), buffer_)) {
                return changed;
            }
            changed = true;
        } catch (const std::system_error& error) {
            // The socket overflowed and notices were lost; reading the tables afresh makes up for them.
            if (error.code() != std::errc::no_buffer_space) {
                throw;
            }
            changed = true;
        }
    }
}

std::optional<bool> RouteMonitor::readRoutes(const std::stop_token& stop)
{
    for (;;) {
        struct {
            nlmsghdr header;
            rtmsg route;
        } request{};
        request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
        request.header.nlmsg_type = RTM_GETROUTE;
        request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        request.header.nlmsg_seq = ++sequence_;
        // Both address families in one dump.
        request.route.rtm_family = AF_UNSPEC;
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        while (sendto(dumps_.get(), &request, request.header.nlmsg_len, 0, reinterpret_cast<const sockaddr*>(&kernel),
                   sizeof(kernel))
            < 0) {
            if (errno != EINTR) {
                throwErrno("sendto(NETLINK_ROUTE)");
            }
        }
        RouteDump dump(sequence_);
        while (dump.progress() == RouteDump::Progress::incomplete) {
            pollfd watched[2] = {{wake_.fd(), POLLIN, 0}, {dumps_.get(), POLLIN, 0}};
            if (poll(watched, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throwErrno("poll");
            }
            if (stop.stop_requested() || watched[0].revents != 0) {
                return std::nullopt;
            }
            while (dump.progress() == RouteDump::Progress::incomplete) {
                const auto datagram = receiveFromKernel(dumps_.get(), buffer_);
                if (!datagram) {
                    break;
                }
                dump.read(*datagram);
            }
        }
        if (dump.progress() == RouteDump::Progress::failed) {
            throw std::runtime_error("rtnetlink route dump failed");
        }
        if (dump.progress() == RouteDump::Progress::complete) {
            return dump.hasDefaultRoute();
        }
        // Interrupted: the tables changed under the dump, so it is read again.
    }
}

}  // namespace corvane
