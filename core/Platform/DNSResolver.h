#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

namespace corvane {

// One DNS SRV record (RFC 2782). A target of "." means the service is deliberately not offered.
struct SRVRecord {
    std::uint16_t priority = 0;
    std::uint16_t weight = 0;
    std::uint16_t port = 0;
    std::string target;

    friend bool operator==(const SRVRecord&, const SRVRecord&) = default;
};

// SRV and MX look-ups for server discovery. Neither fails: a failed, empty, timed-out or stopped
// look-up gives an empty list. Safe from any thread; look-ups may run at the same time.
class DNSResolver {
public:
    virtual ~DNSResolver() = default;

    // The records in the order the answer lists them.
    virtual std::vector<SRVRecord> srv(const std::string& name, std::stop_token stop) const = 0;
    // The mail exchangers' host names without a trailing dot, by preference (lowest first; equal
    // preferences keep the answer's order); a null MX (RFC 7505) lists nothing.
    virtual std::vector<std::string> mx(const std::string& name, std::stop_token stop) const = 0;
};

}  // namespace corvane
