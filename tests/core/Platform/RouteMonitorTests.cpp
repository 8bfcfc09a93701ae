/*
 * Feeds hand-built netlink datagrams to RouteDump and runs RouteMonitor once against the real
 * kernel. The helpers build from the inside out: append and attribute fill a body, message puts a
 * header before it, routeMessage and done make the messages of a dump, and datagram joins them.
 * RouteDump::read takes one datagram at a time and keeps its state between calls, answering
 * incomplete until the done message arrives; hasDefaultRoute then holds the result.
 */
#include "Platform/RouteMonitor.h"

#include <gtest/gtest.h>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using Progress = RouteDump::Progress;
using Bytes = std::vector<std::byte>;

// The request number the dumps are created with; a message with another number belongs to another
// request.
constexpr std::uint32_t sequence = 7;

void append(Bytes& bytes, const void* data, std::size_t size)
{
    const auto* first = static_cast<const std::byte*>(data);
    bytes.insert(bytes.end(), first, first + size);
}

// Rounds the size up to a multiple of four with zero bytes, so 18 bytes become 20 and 20 stay 20.
void pad(Bytes& bytes)
{
    bytes.resize(NLMSG_ALIGN(bytes.size()));
}

// The length in the header counts the header and the value but not the padding. A one-byte value
// gives length 5 and takes up 8 bytes, so a reader has to round up to find the next attribute.
void attribute(Bytes& bytes, unsigned short type, const void* data, std::size_t size)
{
    rtattr header{static_cast<unsigned short>(RTA_LENGTH(size)), type};
    append(bytes, &header, sizeof(header));
    append(bytes, data, size);
    bytes.resize(bytes.size() + RTA_ALIGN(size) - size);
}

// The width comes from the type of the value, so callers spell it out: std::uint8_t{0} makes a
// one-byte value, std::uint32_t{100} a four-byte one.
template <typename T>
void attribute(Bytes& bytes, unsigned short type, T value)
{
    attribute(bytes, type, &value, sizeof(value));
}

// One netlink message: header, body, attributes; nlmsg_len set from the body.
Bytes message(std::uint16_t type, const Bytes& body, std::uint32_t seq = sequence, std::uint16_t flags = NLM_F_MULTI)
{
    nlmsghdr header{};
    // Taken before pad runs, so the length leaves out the padding at the end; the reader rounds it
    // up to reach the next message.
    header.nlmsg_len = NLMSG_HDRLEN + body.size();
    header.nlmsg_type = type;
    header.nlmsg_flags = flags;
    header.nlmsg_seq = seq;
    header.nlmsg_pid = 4242;
    Bytes bytes;
    append(bytes, &header, sizeof(header));
    append(bytes, body.data(), body.size());
    pad(bytes);
    return bytes;
}

// The defaults describe a usable IPv4 default route, so a test case names just what differs from
// it.
struct Route {
    unsigned char family = AF_INET;
    unsigned char dstLen = 0;
    unsigned char table = RT_TABLE_MAIN;
    unsigned char type = RTN_UNICAST;
    unsigned flags = 0;
    // When absent, no RTA_TABLE is written and the 8-bit table field alone names the table.
    std::optional<std::uint32_t> tableAttribute;
    // One next hop per entry, with these flags; empty for a single-path route.
    std::vector<unsigned char> nextHops;
    std::uint16_t messageType = RTM_NEWROUTE;
};

Bytes routeMessage(const Route& route, std::uint32_t seq = sequence, std::uint16_t flags = NLM_F_MULTI)
{
    rtmsg header{};
    header.rtm_family = route.family;
    header.rtm_dst_len = route.dstLen;
    header.rtm_table = route.table;
    header.rtm_protocol = RTPROT_BOOT;
    header.rtm_scope = RT_SCOPE_UNIVERSE;
    header.rtm_type = route.type;
    header.rtm_flags = route.flags;
    Bytes body;
    append(body, &header, sizeof(header));
    pad(body);
    // Prefix length 0 is what makes a route a default one, and such a route carries no destination
    // attribute.
    if (route.dstLen != 0) {
        const std::size_t size = route.family == AF_INET6 ? 16 : 4;
        const Bytes destination(size, std::byte{10});
        attribute(body, RTA_DST, destination.data(), size);
    }
    // A one-byte attribute first, so the walk has to honour attribute padding.
    if (route.family == AF_INET6) {
        attribute(body, RTA_PREF, std::uint8_t{0});
    }
    if (route.tableAttribute) {
        attribute(body, RTA_TABLE, *route.tableAttribute);
    }
    attribute(body, RTA_PRIORITY, std::uint32_t{100});
    if (route.nextHops.empty()) {
        // This has to stay the last attribute of a single-path route: the test of the overlong
        // attribute overwrites the last 8 bytes of the message.
        attribute(body, RTA_OIF, std::int32_t{2});
    } else {
        Bytes hops;
        for (const unsigned char hopFlags : route.nextHops) {
            rtnexthop hop{};
            // Covers the hop and its gateway attribute, 8 + 8 = 16 bytes, so that a walk over the
            // hops lands on the next one.
            hop.rtnh_len = sizeof(rtnexthop) + RTA_LENGTH(4);
            hop.rtnh_flags = hopFlags;
            hop.rtnh_ifindex = 3;
            append(hops, &hop, sizeof(hop));
            attribute(hops, RTA_GATEWAY, std::uint32_t{0x0102a8c0});
        }
        attribute(body, RTA_MULTIPATH, hops.data(), hops.size());
    }
    return message(route.messageType, body, seq, flags);
}

Bytes done(std::uint32_t seq = sequence, int status = 0, std::uint16_t flags = NLM_F_MULTI)
{
    Bytes body;
    // The body of a done message is one int: 0 for success, a negative errno value when the dump
    // failed.
    append(body, &status, sizeof(status));
    return message(NLMSG_DONE, body, seq, flags);
}

Bytes datagram(std::initializer_list<Bytes> messages)
{
    Bytes bytes;
    for (const auto& part : messages) {
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

struct RouteCase {
    std::string name;
    Route route;
    bool isDefault;
};

TEST(RouteDumpTests, decidesWhichRoutesAreUsableDefaultRoutes)
{
    // The 8-bit field cannot hold a table number above 255, so the attribute wins where both are
    // given: main with attribute 1000 is no default route, RT_TABLE_COMPAT with attribute main is
    // one. A multipath route counts when one of its hops is up: flags {LINKDOWN, 0} pass,
    // {LINKDOWN, DEAD and LINKDOWN} do not.
    const std::vector<RouteCase> cases = {
        {"IPv4 default", {}, true},
        {"IPv6 default", {.family = AF_INET6, .tableAttribute = RT_TABLE_MAIN}, true},
        {"IPv4 subnet", {.dstLen = 24}, false},
        {"IPv6 prefix", {.family = AF_INET6, .dstLen = 64}, false},
        {"local table", {.table = RT_TABLE_LOCAL}, false},
        {"policy table", {.table = 100}, false},
        {"long table id in the attribute", {.table = RT_TABLE_COMPAT, .tableAttribute = 51820}, false},
        {"attribute overrides the 8-bit table", {.table = RT_TABLE_MAIN, .tableAttribute = 1000}, false},
        {"main table only in the attribute", {.table = RT_TABLE_COMPAT, .tableAttribute = RT_TABLE_MAIN}, true},
        {"unreachable default", {.family = AF_INET6, .type = RTN_UNREACHABLE}, false},
        {"blackhole default", {.type = RTN_BLACKHOLE}, false},
        {"prohibit default", {.type = RTN_PROHIBIT}, false},
        {"local route type", {.type = RTN_LOCAL}, false},
        {"deletion of the default route", {.messageType = RTM_DELROUTE}, false},
        {"link without carrier", {.flags = RTNH_F_LINKDOWN}, false},
        {"dead next hop", {.family = AF_INET6, .flags = RTNH_F_DEAD}, false},
        {"cached clone", {.family = AF_INET6, .flags = RTM_F_CLONED}, false},
        {"other family", {.family = RTNL_FAMILY_IPMR}, false},
        {"multipath, one hop up", {.nextHops = {RTNH_F_LINKDOWN, 0}}, true},
        {"multipath, every hop down", {.nextHops = {RTNH_F_LINKDOWN, RTNH_F_DEAD | RTNH_F_LINKDOWN}}, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fresh dump for each case, because a default route once found stays found.
        RouteDump dump(sequence);
        // The subnet route in front makes the walk step over a message first, and it can never be
        // the default itself, so the result is that of the tested route alone.
        EXPECT_EQ(dump.read(datagram({routeMessage({.dstLen = 8}), routeMessage(testCase.route), done()})),
            Progress::complete);
        EXPECT_EQ(dump.hasDefaultRoute(), testCase.isDefault);
    }
}

TEST(RouteDumpTests, oneDefaultRouteAmongManyIsEnough)
{
    RouteDump dump(sequence);
    EXPECT_EQ(dump.read(datagram(
                  {routeMessage({.family = AF_INET6, .type = RTN_UNREACHABLE}), routeMessage({.dstLen = 24})})),
        Progress::incomplete);
    // The usable route comes in the second datagram, and the local-table route after it must not
    // undo the finding.
    EXPECT_EQ(dump.read(datagram({routeMessage({.family = AF_INET6}), routeMessage({.table = RT_TABLE_LOCAL})})),
        Progress::incomplete);
    EXPECT_EQ(dump.read(done()), Progress::complete);
    EXPECT_TRUE(dump.hasDefaultRoute());
}

TEST(RouteDumpTests, skipsMessagesOfOtherRequests)
{
    RouteDump dump(sequence);
    // Both messages carry 6 instead of 7. Were they not skipped, the first would count as a
    // default route and the second would end the dump too early.
    EXPECT_EQ(dump.read(datagram({routeMessage({}, sequence - 1), done(sequence - 1)})), Progress::incomplete);
    EXPECT_EQ(dump.read(done()), Progress::complete);
    EXPECT_FALSE(dump.hasDefaultRoute());
}

TEST(RouteDumpTests, anInterruptedDumpIsReadToItsEndAndNotTrusted)
{
    RouteDump dump(sequence);
    // The flag alone does not end the dump: the remaining messages still have to be read, and the
    // interruption is reported with the done message.
    EXPECT_EQ(dump.read(datagram({routeMessage({}, sequence, NLM_F_MULTI | NLM_F_DUMP_INTR)})), Progress::incomplete);
    EXPECT_EQ(dump.read(done(sequence, 0, NLM_F_MULTI | NLM_F_DUMP_INTR)), Progress::interrupted);

    RouteDump flaggedOnlyAtTheEnd(sequence);
    // A flag on the done message is enough, even though the route before it arrived unflagged.
    EXPECT_EQ(flaggedOnlyAtTheEnd.read(datagram({routeMessage({}), done(sequence, 0, NLM_F_MULTI | NLM_F_DUMP_INTR)})),
        Progress::interrupted);
}

TEST(RouteDumpTests, errorsAndMalformedDatagramsFailTheDump)
{
    nlmsgerr error{};
    error.error = -EBUSY;
    Bytes errorBody;
    append(errorBody, &error, sizeof(error));
    EXPECT_EQ(RouteDump(sequence).read(message(NLMSG_ERROR, errorBody)), Progress::failed);

    // A done message with a negative status is a failure, not a completed dump.
    EXPECT_EQ(RouteDump(sequence).read(done(sequence, -EINTR)), Progress::failed);

    // A message longer than what arrived.
    auto truncated = datagram({routeMessage({}), done()});
    // The done message at the end has 16 + 4 = 20 bytes. Cutting 8 leaves 12, while its length
    // field still says 20.
    truncated.resize(truncated.size() - 8);
    EXPECT_EQ(RouteDump(sequence).read(truncated), Progress::failed);

    // A length shorter than its own header would never advance.
    auto tooShort = done();
    const std::uint32_t length = 4;
    // The length is the first field of nlmsghdr, so this sets it to 4, less than the 16 bytes of
    // the header.
    std::memcpy(tooShort.data(), &length, sizeof(length));
    EXPECT_EQ(RouteDump(sequence).read(tooShort), Progress::failed);
}

TEST(RouteDumpTests, anAttributeRunningPastItsMessageSpoilsOnlyThatRoute)
{
    auto broken = routeMessage({});
    // The last attribute (RTA_OIF, 8 bytes) claims 64.
    const unsigned short claimed = 64;
    // An rtattr begins with its two-byte length, so just that is overwritten. The length of the
    // message itself stays right, which lets the walk go on to the done message.
    std::memcpy(broken.data() + broken.size() - 8, &claimed, sizeof(claimed));
    RouteDump dump(sequence);
    EXPECT_EQ(dump.read(datagram({broken, done()})), Progress::complete);
    EXPECT_FALSE(dump.hasDefaultRoute());
}

TEST(RouteDumpTests, nothingChangesAfterTheEnd)
{
    RouteDump dump(sequence);
    EXPECT_EQ(dump.read(done()), Progress::complete);
    // This route would count as a default one if it were still read; the finished dump repeats its
    // result instead.
    EXPECT_EQ(dump.read(routeMessage({})), Progress::complete);
    EXPECT_FALSE(dump.hasDefaultRoute());
}

// Runs against this machine's kernel; whether it has a default route is not ours to know.
TEST(RouteMonitorTests, reportsTheCurrentStateAndStopsOnCancel)
{
    // The mutex guards reports and failed, which the callbacks write and this thread reads. These
    // locals are declared before the monitor so that they are destroyed after it, when no callback
    // can touch them any more.
    std::mutex mutex;
    std::condition_variable reported;
    int reports = 0;
    bool failed = false;
    RouteMonitor monitor(
        [&](bool) {
            std::lock_guard lock(mutex);
            ++reports;
            reported.notify_all();
        },
        [&] {
            std::lock_guard lock(mutex);
            failed = true;
            reported.notify_all();
        });
    {
        // The scope gives up the lock before cancel is called. Otherwise a callback waiting for
        // the mutex would keep the monitor's thread from ending, and cancel would wait for that
        // thread forever.
        std::unique_lock lock(mutex);
        // A guard against a hang, not a measurement.
        ASSERT_TRUE(reported.wait_for(lock, std::chrono::seconds(30), [&] { return reports > 0 || failed; }));
        EXPECT_FALSE(failed);
    }
    // Returns only once the thread has ended; the destructor then has nothing left to do.
    monitor.cancel();
    monitor.cancel();
}

}  // namespace
}  // namespace corvane
