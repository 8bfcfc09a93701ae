#pragma once

#include "CoreModel/ServerSecurity.h"

#include <cstdint>
#include <string>

namespace corvane {

// Where one IMAP or SMTP server is reached.
struct ServerEndpoint {
    std::string host;
    std::uint16_t port = 0;
    ServerSecurity security = ServerSecurity::tls;

    friend bool operator==(const ServerEndpoint&, const ServerEndpoint&) = default;
};

}  // namespace corvane
