#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// One OAuth provider as a client of it sees it. Both presets redirect to the loopback listener
// (RFC 8252 section 7.3); the port is known only once a sign-in has bound it, see redirectingTo().
struct OAuthProvider {
    std::string clientId;
    std::string authorizationEndpoint;
    std::string tokenEndpoint;
    // Absent when the provider offers no revocation.
    std::optional<std::string> revocationEndpoint;
    std::string redirectURI;
    // Requested in this order.
    std::vector<std::string> scopes;
    // Further query parameters of the authorisation URL, written in key order.
    std::map<std::string, std::string> extraAuthorizationParameters;

    // The loopback redirect without a port, as registered with both providers, which accept any
    // port on the loopback address.
    static constexpr const char* loopbackRedirectURI = "http://127.0.0.1/oauth2redirect";

    static OAuthProvider google(std::string clientId);
    // The "common" tenant: work or school and personal Microsoft accounts alike.
    static OAuthProvider microsoft(std::string clientId);

    // The scopes joined with single spaces, as the requests write them.
    std::string joinedScopes() const;

    // The same provider with another redirect URI: the loopback one with the port of this sign-in.
    OAuthProvider redirectingTo(std::string uri) const;

    friend bool operator==(const OAuthProvider&, const OAuthProvider&) = default;
};

namespace GoogleScopes {
inline constexpr const char* gmailModify = "https://www.googleapis.com/auth/gmail.modify";
std::vector<std::string> all();
}  // namespace GoogleScopes

namespace MicrosoftScopes {
std::vector<std::string> all();
}  // namespace MicrosoftScopes

}  // namespace corvane
