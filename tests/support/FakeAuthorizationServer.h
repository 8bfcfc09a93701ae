#pragma once

#include "FakeServer.h"

#include "Auth/OAuthProvider.h"

#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {

// The kit's OAuth authorisation server (tests/fixtures/fake-server/authorization.py): one server
// plays Google's or Microsoft's identity platform, with PKCE, one-time codes, refresh and revocation.
class FakeAuthorizationServer : public FakeServer {
public:
    // Accepts only `clientId` until configured otherwise.
    explicit FakeAuthorizationServer(const std::string& clientId = "client");

    // The provider presets with the configured client id and their endpoints on this server.
    OAuthProvider google() const;
    OAuthProvider microsoft() const;

    void configure(const std::string& clientId);
    // The next sign-ins redirect with this OAuth error (and the request's state).
    void answerError(const std::string& error, const std::string& description = {}) const;
    // The next sign-ins redirect with a code but carry `state` in place of the request's.
    void answerState(const std::string& state) const;
    // Sign-ins answer with a code and the request's state again.
    void answerNormally() const;
    // The mailbox owner the next sign-ins stand for.
    void signInAs(const std::string& email) const;
    // As when the user withdraws the grant at the provider.
    void revoke(const std::string& refreshToken) const;

    // The refresh tokens issued so far, oldest first, revoked ones included.
    std::vector<std::string> refreshTokens() const;
    std::vector<std::string> accessTokens() const;

    // What the system browser does with an authorisation URL: loads it (trusting only this
    // server's CA), and when the server redirects to the loopback listener, loads that page too.
    // Answers the listener's HTTP status, or nothing when the server did not redirect there.
    std::optional<int> browse(const std::string& authorizationURL) const;

private:
    std::vector<std::string> issued(const std::string& kind) const;

    std::string clientId_;
};

}  // namespace corvane::testing
