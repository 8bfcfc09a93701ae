#pragma once

#include "Auth/AuthorizationRequest.h"
#include "Auth/HTTPTransport.h"
#include "Auth/OAuthProvider.h"
#include "Auth/OAuthTokens.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <stop_token>
#include <string>

namespace corvane {

// One provider's token and revocation endpoints (RFC 6749 sections 4.1.3 and 6, RFC 7009). It
// keeps no state: any number of its requests may run at once, on any threads, each blocking.
class OAuthClient {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    struct TokenResponse {
        std::string accessToken;
        std::optional<std::string> refreshToken;
        std::optional<std::int64_t> expiresIn;
        std::optional<std::string> scope;
    };

    struct ErrorResponse {
        std::optional<std::string> error;
        std::optional<std::string> errorDescription;
    };

    // A token answer is small; a longer body is refused rather than read on without end.
    static constexpr std::size_t maximumAnswerBytes = 1024 * 1024;

    OAuthClient(OAuthProvider provider, HTTPTransport http);

    const OAuthProvider& provider() const noexcept { return provider_; }

    // The code of a redirect that answers `request`. The client id is this client's; the
    // redirect URI is the request's, the one the code was issued for. Throws OAuthError, also
    // missingRefreshToken and insufficientScope for an answer that lacks them.
    OAuthTokens exchange(
        const std::string& code, const AuthorizationRequest& request, TimePoint now, std::stop_token stop = {}) const;
    // New tokens; what the answer leaves out (refresh token, scope) is kept from `tokens`.
    OAuthTokens refresh(const OAuthTokens& tokens, TimePoint now, std::stop_token stop = {}) const;
    // Throws only when the request could not be sent; the provider's answer is not judged. Sends
    // nothing for a provider without revocation.
    void revoke(const OAuthTokens& tokens, std::stop_token stop = {}) const;

private:
    URLRequest formRequest(const std::string& endpoint, const std::map<std::string, std::string>& form) const;
    TokenResponse tokenRequest(const std::map<std::string, std::string>& form, std::stop_token stop) const;

    OAuthProvider provider_;
    HTTPTransport http_;
};

}  // namespace corvane
