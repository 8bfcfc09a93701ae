#pragma once

#include "TemporaryDirectory.h"

#include <string>
#include <sys/types.h>

namespace corvane::testing {

// A private session bus with gnome-keyring's secret service and an unlocked login keyring, for
// this test process only (tests/core/Security/keyring-session.sh). Starting points the process's
// DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR at it, so create it before the first keychain call.
// The keyring lives in a temporary home and goes away with it. One per test program.
class KeyringSession {
public:
    KeyringSession();
    ~KeyringSession();
    KeyringSession(const KeyringSession&) = delete;
    KeyringSession& operator=(const KeyringSession&) = delete;

private:
    TemporaryDirectory folder_;
    pid_t pid_ = -1;
    int keepAlive_ = -1;
};

// What secret-tool writes for fixed test arguments (handed to the shell as they are): its standard
// output, and its standard error too when asked.
enum class SecretToolOutput { standardOnly, withErrors };
std::string secretTool(const std::string& arguments, SecretToolOutput output = SecretToolOutput::standardOnly);

}  // namespace corvane::testing
