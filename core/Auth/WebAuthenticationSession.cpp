#include "Auth/WebAuthenticationSession.h"

#include "Auth/OAuthError.h"
#include "Platform/CancellationError.h"
#include "Platform/LoopbackRedirectReceiver.h"
#include "Platform/URLError.h"

#include <system_error>

namespace corvane::WebAuthenticationSession {

namespace {

OAuthError networkError(URLError::Code code)
{
    return OAuthError::network(std::to_string(static_cast<int>(code)));
}

}  // namespace

Grant authorize(const OAuthProvider& provider, const std::optional<std::string>& loginHint, const OpenURL& openURL,
    const Clock& clock, Clock::TimePoint deadline, std::stop_token stop, const std::string& page)
{
    std::optional<LoopbackRedirectReceiver> receiver;
    try {
        receiver.emplace(clock, page);
    } catch (const std::system_error&) {
        throw networkError(URLError::Code::cannotLoadFromNetwork);
    }
    AuthorizationRequest request(provider.redirectingTo(receiver->redirectURI()), loginHint);
    // A request without this attempt's state is not the browser's redirect, error or not: the
    // receiver answers it and keeps waiting. Its thread judges with a copy of the request, as it
    // may outlive this frame's on the way out.
    receiver->listen([expected = request](std::string_view target) { return expected.carriesState(target); });
    openURL(request.url);

    std::string redirect;
    try {
        redirect = receiver->waitForRedirect(deadline, std::move(stop));
    } catch (const CancellationError&) {
        throw OAuthError::cancelled();
    } catch (const URLError& error) {
        throw networkError(error.code());
    }
    receiver->cancel();
    std::string code = request.authorizationCode(redirect);
    return Grant{std::move(code), std::move(request)};
}

}  // namespace corvane::WebAuthenticationSession
