#pragma once

#include <cstdint>

namespace corvane::testing {

// A TCP port that was free on the IPv4 `address` a moment ago, for a server started next.
std::uint16_t freePort(const char* address);
// A socket bound to a free port on 127.0.0.1, listening with `backlog` unless it is 0; its port
// goes to `port`. Throws std::runtime_error.
int listenOnLoopback(std::uint16_t& port, int backlog = 4);
// Whether something accepts TCP connections there now.
bool accepts(const char* address, std::uint16_t port);

}  // namespace corvane::testing
