#pragma once

#include <cstddef>
#include <string>

namespace corvane {

// A PKCE pair (RFC 7636) with the S256 method: the verifier stays here for the code exchange, the
// challenge goes into the authorisation URL.
struct PKCE {
    std::string verifier;
    std::string challenge;
    // Always "S256".
    std::string method;

    // A fresh pair from 64 random bytes: an 86-character verifier.
    PKCE();
    // The pair of a given verifier; the challenge is the base64url SHA-256 of its UTF-8 bytes.
    explicit PKCE(std::string verifier);

    // Base64url of `bytes` bytes from the system's secure generator: 64 give 86 characters, 24 give 32.
    static std::string randomURLSafe(std::size_t bytes);

    friend bool operator==(const PKCE&, const PKCE&) = default;
};

}  // namespace corvane
