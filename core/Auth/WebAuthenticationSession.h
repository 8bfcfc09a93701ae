#pragma once

#include "Auth/AuthorizationRequest.h"
#include "Auth/OAuthProvider.h"
#include "Platform/Clock.h"

#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace corvane {

// A sign-in in the system browser: a one-shot loopback listener receives the provider's redirect.
namespace WebAuthenticationSession {

// The code of a successful redirect, with the request it answers (its verifier and redirect URI
// are needed for the exchange).
struct Grant {
    std::string code;
    AuthorizationRequest request;
};

// Shows the authorisation URL to the user; the application opens the system browser with it.
// Runs on the calling thread; it must not block for long.
using OpenURL = std::function<void(const std::string& url)>;

// The page the browser shows once the redirect has arrived.
inline constexpr const char* defaultPage
    = "<!doctype html><meta charset=\"utf-8\"><title>Corvane</title><p>Corvane: du kan stänga fönstret.</p>";

// Listens on 127.0.0.1, builds the request for `provider` redirecting there, hands its URL to
// `openURL` and blocks until the browser delivers the redirect carrying the request's state, the
// clock passes `deadline` or `stop` is requested. Throws OAuthError: those of
// authorizationCode(), cancelled when stopped, network "-1001" when the deadline passed.
Grant authorize(const OAuthProvider& provider, const std::optional<std::string>& loginHint, const OpenURL& openURL,
    const Clock& clock, Clock::TimePoint deadline, std::stop_token stop, const std::string& page = defaultPage);

}  // namespace WebAuthenticationSession

}  // namespace corvane
