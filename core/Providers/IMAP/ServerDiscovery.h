#pragma once

#include "Auth/HTTPTransport.h"
#include "Platform/DNSResolver.h"
#include "Providers/IMAP/DiscoveredSettings.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>

namespace corvane {

// Finds IMAP and SMTP settings for an address, trying in a fixed order: the built-in providers,
// the domain's autoconfig documents, the public ISP database, hints from the domain's MX hosts,
// SRV records, and last probes of guessed host names. Never fails: every step yields settings or
// nothing, and nothing at the end means manual entry. The collaborators come in through the
// constructor, so tests run it on fakes. Keeps no state between calls; any number of discoveries
// may run at once, from any threads.
class ServerDiscovery {
public:
    // True when the host accepts TCP connections on the port; called from several threads at once.
    using Probe = std::function<bool(const std::string& host, std::uint16_t port, std::stop_token stop)>;

    // The public ISP configuration database; the domain follows the path.
    static constexpr std::string_view ispdbBase = "https://autoconfig.thunderbird.net/v1.1/";
    static constexpr std::chrono::seconds documentTimeLimit{6};

    // `probe` defaults to a plain TCP connect with a 4 s limit.
    ServerDiscovery(HTTPTransport http, std::shared_ptr<const DNSResolver> dns, Probe probe = {});

    // Blocks until done, at most about one document request, the MX look-up, the SRV queries and
    // one wave of probes, each bounded by its own time limit; `stop` ends it early with nothing.
    std::optional<DiscoveredSettings> discover(const std::string& email, std::stop_token stop = {}) const;

    // The built-in provider table; no network.
    static std::optional<DiscoveredSettings> builtIn(const std::string& email);
    // The lower-case domain of an address, or nothing when it has none that could name a host.
    static std::optional<std::string> domain(std::string_view email);
    static const std::set<std::string, std::less<>>& icloudDomains();
    static const std::set<std::string, std::less<>>& gmailDomains();
    static const std::set<std::string, std::less<>>& microsoftDomains();
    // The last two labels of a host, or three under a few two-label public suffixes ("co.uk").
    static std::string registrableDomain(std::string_view host);

    // Probes guessed host names of `domain` (and of `mxDomain`, when given and different).
    std::optional<DiscoveredSettings> guess(const std::string& domain, const std::string& email,
        const std::optional<std::string>& mxDomain, std::stop_token stop = {}) const;
    // Fetches and reads one autoconfig document; nothing when there is no URL, no answer, a status
    // other than 200 or no usable document. Hosts outside the address's domain are marked for
    // confirmation.
    std::optional<DiscoveredSettings> autoconfig(const std::optional<std::string>& url, const std::string& email,
        DiscoveredSettings::Source source, std::stop_token stop = {}) const;
    // Settings from the domain's SRV records (RFC 6186), every host marked for confirmation.
    std::optional<DiscoveredSettings> srv(
        const std::string& domain, const std::string& email, std::stop_token stop = {}) const;

private:
    HTTPTransport http_;
    std::shared_ptr<const DNSResolver> dns_;
    Probe probe_;
};

}  // namespace corvane
