#pragma once

#include "Platform/DNSResolver.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvane {

// The DNS resolver over glibc's resolver library and the system's name servers (resolv.conf).
// Each look-up gets a resolver state of its own and runs on a thread of its own, so the caller
// returns at its time limit or at once when stopped; the abandoned query ends by the resolver's
// own retry limits and only then lets its thread go.
class SystemDNSResolver final : public DNSResolver {
public:
    struct Options {
        std::chrono::milliseconds timeLimit = std::chrono::seconds(4);
        // For tests: ask a name server on 127.0.0.1 at this port in place of the system's.
        std::optional<std::uint16_t> loopbackNameServerPort;
    };

    SystemDNSResolver() = default;
    explicit SystemDNSResolver(Options options)
        : options_(options)
    {
    }

    std::vector<SRVRecord> srv(const std::string& name, std::stop_token stop) const override;
    std::vector<std::string> mx(const std::string& name, std::stop_token stop) const override;

    // The whole DNS message of an answer: the SRV (resp. MX) records of its answer section, with
    // compressed names expanded; malformed records are skipped one by one, a malformed message
    // gives nothing.
    static std::vector<SRVRecord> srvRecords(std::span<const unsigned char> message);
    static std::vector<std::string> mxHosts(std::span<const unsigned char> message);

private:
    std::vector<unsigned char> query(const std::string& name, int type, std::stop_token stop) const;

    Options options_;
};

}  // namespace corvane
