#pragma once

#include <string>

namespace corvane {

// The login of one account. Its text form never shows the password.
struct MailCredentials {
    std::string username;
    std::string password;

    std::string description() const { return "MailCredentials(username: " + username + ", password: <dold>)"; }

    friend bool operator==(const MailCredentials&, const MailCredentials&) = default;
};

}  // namespace corvane
