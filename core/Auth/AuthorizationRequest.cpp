/*
 * Builds the URL that starts an OAuth authorization-code sign-in with PKCE, and takes the code
 * from the redirect that ends it. The object that built the URL must also read the redirect, since
 * it holds the random state to compare. A reported error is handled first, then the state, then
 * the code.
 */
#include "Auth/AuthorizationRequest.h"

#include "Auth/MicrosoftErrors.h"
#include "Auth/OAuthError.h"
#include "Auth/URLQuery.h"

#include <utility>
#include <vector>

namespace corvane {

AuthorizationRequest::AuthorizationRequest(OAuthProvider provider, const std::optional<std::string>& loginHint)
    : state(PKCE::randomURLSafe(24))
    , pkce()
    , provider(std::move(provider))
{
    // The parameter of the same name has been moved from, so the member is read instead.
    const OAuthProvider& source = this->provider;
    std::vector<std::pair<std::string, std::string>> query{{"client_id", source.clientId},
        {"redirect_uri", source.redirectURI}, {"response_type", "code"}, {"scope", source.joinedScopes()},
        {"code_challenge", pkce.challenge}, {"code_challenge_method", pkce.method}, {"state", state}};
    if (loginHint && !loginHint->empty()) {
        query.emplace_back("login_hint", *loginHint);
    }
    for (const auto& [name, value] : source.extraAuthorizationParameters) {
        query.emplace_back(name, value);
    }
    // The endpoint's own query, if any, is replaced; a fragment stays last.
    const std::string& endpoint = source.authorizationEndpoint;
    const std::size_t fragment = endpoint.find('#');
    const std::size_t mark = endpoint.find('?');
    // An absent mark is npos, the largest value, so min picks whichever comes first: "a/b?x#f" is
    // cut to "a/b", and "#f" returns after the new query.
    url = endpoint.substr(0, std::min(mark, fragment)) + "?" + URLQuery::build(query)
        + (fragment == std::string::npos ? std::string() : endpoint.substr(fragment));
}

bool AuthorizationRequest::carriesState(std::string_view redirectURL) const
{
    // A redirect without a state compares unequal, so it is refused like a wrong one.
    return URLQuery::value(URLQuery::items(redirectURL), "state") == state;
}

std::string AuthorizationRequest::authorizationCode(std::string_view redirectURL) const
{
    const auto items = URLQuery::items(redirectURL);
    if (const auto error = URLQuery::value(items, "error")) {
        if (MicrosoftErrors::needsAdminConsent(error, URLQuery::value(items, "error_description"))) {
            throw OAuthError::adminConsentRequired();
        }
        if (*error == "access_denied") {
            throw OAuthError::cancelled();
        }
        throw OAuthError::authorizationFailed(*error);
    }
    if (!carriesState(redirectURL)) {
        throw OAuthError::stateMismatch();
    }
    auto code = URLQuery::value(items, "code");
    if (!code || code->empty()) {
        throw OAuthError::authorizationFailed("missing_code");
    }
    return std::move(*code);
}

}  // namespace corvane
