#pragma once

#include <cstdint>

namespace corvane::testing {

// A TCP port that was free on the IPv4 `address` a moment ago, for a server started next.
std::uint16_t freePort(const char* address);
// Whether something accepts TCP connections there now.
bool accepts(const char* address, std::uint16_t port);

}  // namespace corvane::testing
