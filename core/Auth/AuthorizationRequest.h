#pragma once

#include "Auth/OAuthProvider.h"
#include "Auth/PKCE.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// One sign-in attempt: the authorisation URL to open, and what the redirect and the code exchange
// are checked against. A new attempt makes a new request, with a fresh verifier and state.
struct AuthorizationRequest {
    std::string url;
    // 32 random base64url characters, expected back unchanged in the redirect.
    std::string state;
    PKCE pkce;
    OAuthProvider provider;

    // An empty login hint counts as none.
    AuthorizationRequest(OAuthProvider provider, const std::optional<std::string>& loginHint);

    // Whether the redirect URL (or its path and query) carries this request's state, with or
    // without an error: only such a redirect answers this attempt.
    bool carriesState(std::string_view redirectURL) const;

    // The authorisation code of the redirect URL. Throws OAuthError: adminConsentRequired or
    // cancelled or authorizationFailed for an error in the redirect (even beside a code),
    // stateMismatch for a missing or different state, authorizationFailed "missing_code" without a code.
    std::string authorizationCode(std::string_view redirectURL) const;
};

}  // namespace corvane
