#pragma once

#include <chrono>
#include <stop_token>
#include <string>

namespace corvane::TCPProbe {

constexpr std::chrono::milliseconds defaultTimeLimit = std::chrono::seconds(4);

// True when a plain TCP connection to the host and port is accepted within the time limit; the
// connection is closed at once without sending anything. Refused, unreachable, unresolvable, a port
// outside 1...65535 (ports are clamped there first, so it cannot wrap), the time limit and a stop
// all answer false. Safe from any thread.
bool isOpen(const std::string& host, int port, std::stop_token stop = {},
    std::chrono::milliseconds timeLimit = defaultTimeLimit);

}  // namespace corvane::TCPProbe
