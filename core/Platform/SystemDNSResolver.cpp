/*
 * Asks the system resolver for SRV and MX records and decodes the raw replies. Both lookups go
 * through query, which checks the name and hands the blocking work to detachedCall with a deadline
 * and a stop token. The bytes that come back are decoded by srvRecords or mxHosts, which share one
 * walk over the answer section. A failed query travels as an empty message and ends as an empty
 * list, so a caller cannot tell it from a name without records.
 */
#include "Platform/SystemDNSResolver.h"

#include "Platform/DetachedCall.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netinet/in.h>
#include <resolv.h>

#include <algorithm>
#include <chrono>
#include <optional>

namespace corvane {

namespace {

// What a query's thread hands back; shared, because the caller may stop waiting first.
std::uint16_t read16(const unsigned char* bytes)
{
    // Network byte order, high byte first: 0x01 0xBB gives 256 + 187 = 443.
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

std::vector<unsigned char> queryBlocking(const std::string& name, int type, const SystemDNSResolver::Options& options)
{
    struct __res_state state { };
    if (res_ninit(&state) != 0) {
        res_nclose(&state);
        return {};
    }
    // One try of 2 s and one retry per server keeps an abandoned query's thread short-lived.
    state.retrans = 2;
    state.retry = 2;
    if (options.loopbackNameServerPort) {
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(*options.loopbackNameServerPort);
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Must follow res_ninit, which fills the list from the system's configuration. With a
        // count of 1, the other configured servers are not asked.
        state.nsaddr_list[0] = server;
        state.nscount = 1;
    }
    std::vector<unsigned char> message(NS_MAXMSG);
    const int length
        = res_nquery(&state, name.c_str(), ns_c_in, type, message.data(), static_cast<int>(message.size()));
    res_nclose(&state);
    if (length <= 0) {
        return {};
    }
    // The reported length can exceed the buffer when a reply did not fit, so it is capped;
    // otherwise resize would append zero bytes that were never received.
    message.resize(std::min(static_cast<std::size_t>(length), message.size()));
    return message;
}

// Calls `record` with the RDATA of every answer record of `type`, the message passed along for
// expanding compressed names.
template <typename Record>
void forEachAnswer(std::span<const unsigned char> bytes, int type, Record&& record)
{
    // The parsed message and the RDATA pointers refer into `bytes`, so `record` must copy whatever
    // it keeps.
    ns_msg message;
    if (bytes.empty() || bytes.size() > NS_MAXMSG
        || ns_initparse(bytes.data(), static_cast<int>(bytes.size()), &message) != 0) {
        return;
    }
    const int count = ns_msg_count(message, ns_s_an);
    for (int index = 0; index < count; ++index) {
        ns_rr answer;
        if (ns_parserr(&message, ns_s_an, index, &answer) != 0) {
            // The section cannot be walked past a record that does not parse.
            return;
        }
        // An answer section may also hold other types, such as the CNAME records that led to the
        // name.
        if (ns_rr_type(answer) == type && ns_rr_class(answer) == ns_c_in) {
            record(message, ns_rr_rdata(answer), static_cast<std::size_t>(ns_rr_rdlen(answer)));
        }
    }
}

// The name at `offset` of the RDATA, which must end within it; nothing when it does not expand.
std::optional<std::string> nameIn(
    const ns_msg& message, const unsigned char* data, std::size_t length, std::size_t offset)
{
    if (offset >= length) {
        return std::nullopt;
    }
    char name[NS_MAXDNAME];
    const int used = dn_expand(ns_msg_base(message), ns_msg_end(message), data + offset, name, sizeof name);
    // `used` counts the bytes taken up in the RDATA, not the length of the expanded name: a
    // compression pointer takes 2 bytes however long the name it stands for.
    if (used <= 0 || offset + static_cast<std::size_t>(used) > length) {
        return std::nullopt;
    }
    return std::string(name);
}

}  // namespace

std::vector<SRVRecord> SystemDNSResolver::srvRecords(std::span<const unsigned char> message)
{
    std::vector<SRVRecord> records;
    forEachAnswer(message, ns_t_srv, [&](const ns_msg& whole, const unsigned char* data, std::size_t length) {
        // Priority, weight and port take 6 bytes, and the target name at least 1.
        if (length < 7) {
            return;
        }
        auto target = nameIn(whole, data, length, 6);
        if (!target) {
            return;
        }
        // The root expands to the empty name.
        records.push_back({read16(data), read16(data + 2), read16(data + 4), target->empty() ? "." : *target});
    });
    return records;
}

std::vector<std::string> SystemDNSResolver::mxHosts(std::span<const unsigned char> message)
{
    std::vector<std::pair<std::uint16_t, std::string>> exchanges;
    forEachAnswer(message, ns_t_mx, [&](const ns_msg& whole, const unsigned char* data, std::size_t length) {
        if (length < 3) {
            return;
        }
        auto exchange = nameIn(whole, data, length, 2);
        // The root as exchange, which expands to the empty name, says that the domain takes no
        // mail, so it yields no host.
        if (!exchange || exchange->empty()) {
            return;
        }
        exchanges.emplace_back(read16(data), std::move(*exchange));
    });
    // The lowest preference comes first and equal ones keep the order of the reply: 20 a, 10 b, 10
    // c becomes b, c, a.
    std::stable_sort(
        exchanges.begin(), exchanges.end(), [](const auto& lhs, const auto& rhs) { return lhs.first < rhs.first; });
    std::vector<std::string> hosts;
    for (auto& [preference, host] : exchanges) {
        if (host.ends_with('.')) {
            host.pop_back();
        }
        hosts.push_back(std::move(host));
    }
    return hosts;
}

std::vector<SRVRecord> SystemDNSResolver::srv(const std::string& name, std::stop_token stop) const
{
    return srvRecords(query(name, ns_t_srv, std::move(stop)));
}

std::vector<std::string> SystemDNSResolver::mx(const std::string& name, std::stop_token stop) const
{
    return mxHosts(query(name, ns_t_mx, std::move(stop)));
}

std::vector<unsigned char> SystemDNSResolver::query(const std::string& name, int type, std::stop_token stop) const
{
    // A zero byte would end the name early at c_str(), and a different name would be asked for.
    if (name.empty() || name.size() > NS_MAXDNAME || name.find('\0') != std::string::npos) {
        return {};
    }
    // The name and options are captured by copy, because the query may still be running after this
    // method has returned.
    std::optional<std::vector<unsigned char>> message
        = detachedCall([name, type, options = options_] { return queryBlocking(name, type, options); },
            std::chrono::steady_clock::now() + options_.timeLimit, std::move(stop));
    return message ? std::move(*message) : std::vector<unsigned char>();
}

}  // namespace corvane
