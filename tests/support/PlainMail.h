#pragma once

#include <string>

namespace corvane::testing {

// A short plain-text message from Bo to Anna, as a server would hold it.
inline std::string plainMail(const std::string& subject)
{
    return "From: Bo Ek <bo@example.com>\r\nTo: anna@example.com\r\nSubject: " + subject
        + "\r\nDate: 1 Jul 2025 10:00:00 +0200\r\nMIME-Version: 1.0\r\nContent-Type: text/plain\r\n\r\nHi\r\n";
}

}  // namespace corvane::testing
