#pragma once

#include "CoreModel/AuthMethod.h"
#include "CoreModel/ServerSecurity.h"

#include <cstdint>
#include <string>

namespace corvane {

// The IMAP and SMTP settings of one IMAP or iCloud account (table server_config, keyed by
// account). Passwords and tokens never live here; they are in the keychain.
struct ServerConfig {
    std::int64_t accountId = 0;
    std::string imapHost;
    std::int64_t imapPort = 0;
    ServerSecurity imapSecurity = ServerSecurity::tls;
    std::string smtpHost;
    std::int64_t smtpPort = 0;
    ServerSecurity smtpSecurity = ServerSecurity::tls;
    // Used for both servers.
    std::string username;
    AuthMethod authMethod = AuthMethod::password;

    friend bool operator==(const ServerConfig&, const ServerConfig&) = default;
};

}  // namespace corvane
