#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

struct sockaddr;

namespace corvane {

// A resolved IPv4 or IPv6 address, as a connection is about to use it.
struct IPAddress {
    bool isV6 = false;
    // IPv4 in the first four bytes, the rest zero.
    std::array<std::uint8_t, 16> bytes{};

    // The numeric forms ("192.0.2.1", "2001:db8::1"); nothing for a name or anything else.
    static std::optional<IPAddress> parse(std::string_view text);
    // An AF_INET or AF_INET6 socket address; nothing for any other family.
    static std::optional<IPAddress> from(const sockaddr* address);

    // False for every address that reaches this machine or its local networks rather than the
    // public Internet: unspecified, loopback, link-local, private (RFC 1918, unique local),
    // shared (RFC 6598), multicast and broadcast; IPv4 inside IPv6 (mapped, compatible, NAT64's
    // well-known prefix) is judged by its IPv4 address.
    bool isPublic() const noexcept;

    friend bool operator==(const IPAddress&, const IPAddress&) = default;
};

}  // namespace corvane
