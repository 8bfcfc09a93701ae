#pragma once

#include "Platform/IPAddress.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace corvane {

struct URLRequest {
    std::string method = "GET";
    // https only, also for every redirect.
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The session's own limit applies as well; the shorter one wins.
    std::chrono::milliseconds timeout = std::chrono::seconds(60);
    // A longer body fails with dataLengthExceedsMaximum instead of filling memory.
    std::size_t maximumResponseBytes = 64 * 1024 * 1024;
    // Off: a redirect is handed back as the answer it is (its 3xx status), whatever the session's
    // policy. A client whose answers only its own host may give turns it off.
    bool followRedirects = true;
};

struct URLResponse {
    std::string body;
    // The final response's HTTP status, whatever it is: judging it is the caller's task.
    int status = 0;
};

// Where a session may go beyond what every session checks.
struct URLSessionPolicy {
    // Off: a redirect is handed back as the answer it is (its 3xx status).
    bool followRedirects = true;
    // Asked for every address the host name resolved to, before connecting to it; a refused
    // address is never connected to, and when all are refused the request fails with
    // cannotConnectToHost. Empty: any address. Set, proxies are not used, since a proxy would
    // connect in our place.
    std::function<bool(const IPAddress&)> allowAddress;
};

// One ephemeral HTTPS session over libcurl: no cookie engine, no cache, no stored credentials, no
// waiting for connectivity, at most 60 s for a request. Certificates and host names are always
// verified. Holds only its configuration, so any number of threads may perform requests at once.
class URLSession {
public:
    static constexpr std::chrono::seconds requestLimit{60};

    using Policy = URLSessionPolicy;

    // Servers are trusted through the system's trust store, or, when `trustRootsFile` names a PEM
    // file, through its certificates alone (the tests' local servers). Nothing turns checking off.
    explicit URLSession(std::optional<std::string> trustRootsFile = std::nullopt, Policy policy = {});

    // Blocks until the response is complete. Throws URLError when no response was obtained,
    // URLError cancelled when `stop` was requested first.
    URLResponse perform(const URLRequest& request, std::stop_token stop = {}) const;

private:
    std::optional<std::string> trustRootsFile_;
    Policy policy_;
};

}  // namespace corvane
