/*
 * Turns a relative time limit into one fixed deadline, which name resolution and the connection
 * attempts share, and reports whether a valid socket came back.
 */
#include "Platform/TCPProbe.h"

#include "Platform/TCPConnector.h"

#include <algorithm>
#include <cstdint>

namespace corvane {

bool TCPProbe::isOpen(const std::string& host, int port, std::stop_token stop, std::chrono::milliseconds timeLimit)
{
    const int clamped = std::clamp(port, 0, 65535);
    if (clamped == 0) {
        return false;
    }
    TCPConnector connector(std::chrono::steady_clock::now() + timeLimit, std::move(stop));
    return connector.connect(host, static_cast<std::uint16_t>(clamped)).valid();
}

}  // namespace corvane
