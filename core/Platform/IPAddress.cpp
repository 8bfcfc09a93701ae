/*
 * Turns numeric text or a socket address into one 16-byte form and decides whether that address
 * lies on the public Internet. Both ways in store the bytes in network order, so the check can
 * compare prefixes from the front, a byte or a masked byte at a time. An IPv6 address that carries
 * an IPv4 one is judged by the IPv4 rules on its last four bytes, so both families share one
 * table.
 */
#include "Platform/IPAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace corvane {

namespace {

bool isPublicV4(const std::uint8_t* a) noexcept
{
    switch (a[0]) {
    case 0:    // "this network"
    case 10:   // private
    case 127:  // loopback
        return false;
    case 100:  // shared address space 100.64/10
        // The mask keeps the top two bits: 100.64 to 100.127 all give 64 and are refused, while
        // 100.128 gives 128 and counts as public.
        return (a[1] & 0xC0) != 64;
    case 169:  // link-local
        return a[1] != 254;
    case 172:  // private 172.16/12
        // The upper four bits of the second byte decide: 172.16 to 172.31 give 16, 172.32 gives 32
        // and is public.
        return (a[1] & 0xF0) != 16;
    case 192:  // private 192.168/16, protocol assignments 192.0.0/24
        return a[1] != 168 && !(a[1] == 0 && a[2] == 0);
    default:
        // Multicast, reserved and broadcast.
        return a[0] < 224;
    }
}

bool startsWith(const std::array<std::uint8_t, 16>& bytes, std::initializer_list<std::uint8_t> prefix) noexcept
{
    return std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

}  // namespace

std::optional<IPAddress> IPAddress::parse(std::string_view text)
{
    // inet_pton() reads up to a terminating zero, which a string_view does not promise, hence the
    // copy.
    const std::string terminated(text);
    IPAddress address;
    if (inet_pton(AF_INET, terminated.c_str(), address.bytes.data()) == 1) {
        return address;
    }
    // A successful IPv6 parse writes all 16 bytes, so nothing of the IPv4 attempt can remain.
    address.isV6 = true;
    if (inet_pton(AF_INET6, terminated.c_str(), address.bytes.data()) == 1) {
        return address;
    }
    return std::nullopt;
}

std::optional<IPAddress> IPAddress::from(const sockaddr* address)
{
    IPAddress result;
    if (address && address->sa_family == AF_INET) {
        sockaddr_in v4{};
        // Copied into a typed local rather than read through a cast pointer; the caller's storage
        // must hold a full sockaddr_in here, and a sockaddr_in6 in the branch below.
        std::memcpy(&v4, address, sizeof v4);
        std::memcpy(result.bytes.data(), &v4.sin_addr, 4);
        return result;
    }
    if (address && address->sa_family == AF_INET6) {
        sockaddr_in6 v6{};
        std::memcpy(&v6, address, sizeof v6);
        result.isV6 = true;
        std::memcpy(result.bytes.data(), &v6.sin6_addr, 16);
        return result;
    }
    return std::nullopt;
}

bool IPAddress::isPublic() const noexcept
{
    if (!isV6) {
        return isPublicV4(bytes.data());
    }
    const auto zeroUpTo = [this](std::size_t count) {
        return std::all_of(bytes.begin(), bytes.begin() + count, [](std::uint8_t b) { return b == 0; });
    };
    // ::ffff:a.b.c.d (mapped), ::a.b.c.d (compatible, also :: and ::1), 64:ff9b::a.b.c.d (NAT64).
    if ((zeroUpTo(10) && bytes[10] == 0xFF && bytes[11] == 0xFF) || zeroUpTo(12)
        || (startsWith(bytes, {0x00, 0x64, 0xFF, 0x9B}) && std::all_of(bytes.begin() + 4, bytes.begin() + 12,
                [](std::uint8_t b) { return b == 0; }))) {
        return isPublicV4(bytes.data() + 12);
    }
    // Dropping the lowest bit lets one comparison cover both fc and fd.
    if ((bytes[0] & 0xFE) == 0xFC) {  // unique local fc00::/7
        return false;
    }
    if (bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0x80) {  // link-local fe80::/10
        return false;
    }
    if (bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0xC0) {  // site-local fec0::/10, deprecated
        return false;
    }
    return bytes[0] != 0xFF;  // multicast
}

}  // namespace corvane
