#pragma once

#include "Platform/UniqueFd.h"
#include "Platform/WakeEvent.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace corvane {

// Short-lived TCP connections that end by a deadline or at once when stopped: the probes of server
// discovery and the certificate look-up. Name resolution runs on a thread of its own, so a slow
// resolver cannot hold the caller past the deadline. One connector serves one thread.
class TCPConnector {
public:
    TCPConnector(std::chrono::steady_clock::time_point deadline, std::stop_token stop);
    ~TCPConnector();
    TCPConnector(const TCPConnector&) = delete;
    TCPConnector& operator=(const TCPConnector&) = delete;

    // A connected non-blocking socket to the first address of `host` that accepts, or an invalid
    // one when none did in time, the name did not resolve, the port is 0 or the caller stopped.
    UniqueFd connect(const std::string& host, std::uint16_t port);

    // Waits until `fd` is ready for `events` (poll's) or has an error or hang-up to report; false at
    // the deadline or on a stop.
    bool wait(int fd, short events);

private:
    std::chrono::steady_clock::time_point deadline_;
    std::stop_token stop_;
    WakeEvent wake_;
    std::optional<std::stop_callback<std::function<void()>>> onStop_;
};

}  // namespace corvane
