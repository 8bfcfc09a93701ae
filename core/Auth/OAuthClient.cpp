/*
 * Sends the OAuth forms through the injected transport and turns the answers into token sets or an
 * OAuthError. Exchange and refresh both go through tokenRequest, which builds the form request,
 * sorts the answer by status and parses its JSON; each then applies its own rules on what the
 * answer may omit. Revoke skips that path and ignores the reply. Expiry is computed from the time
 * the caller passes in, so the clock is not read here.
 */
#include "Auth/OAuthClient.h"

#include "Auth/FormEncoding.h"
#include "Auth/MicrosoftErrors.h"
#include "Auth/OAuthError.h"
#include "Platform/Unicode.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <set>
#include <vector>

namespace corvane {

namespace {

using nlohmann::json;

// Graph scopes may come back with the resource in front ("https://graph.microsoft.com/Mail.Send").
constexpr std::string_view graphResourcePrefix = "https://graph.microsoft.com/";
constexpr std::int64_t defaultLifetimeSeconds = 3600;
// Far beyond any real lifetime, and well inside the clock's range from any present time.
constexpr std::int64_t longestLifetimeSeconds = 100LL * 366 * 24 * 3600;

// Thrown and caught only inside this file, so that one member of the wrong type discards the whole
// answer.
struct Unreadable { };

// Absent and null are the same; any other type than a string makes the answer unreadable.
std::optional<std::string> optionalString(const json& object, const char* key)
{
    const auto member = object.find(key);
    if (member == object.end() || member->is_null()) {
        return std::nullopt;
    }
    if (!member->is_string()) {
        throw Unreadable{};
    }
    return member->get<std::string>();
}

// Accepts a JSON number with a whole value within the limit on either side of zero, so -5 passes
// and gives an expiry in the past. The string "3600" is unreadable.
std::optional<std::int64_t> optionalSeconds(const json& object, const char* key)
{
    const auto member = object.find(key);
    if (member == object.end() || member->is_null()) {
        return std::nullopt;
    }
    std::int64_t seconds = 0;
    // Tested first because is_number_integer is also true for unsigned values. The range check
    // must come before the cast: a value above the signed 64-bit maximum would turn negative.
    if (member->is_number_unsigned()) {
        const auto value = member->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(longestLifetimeSeconds)) {
            throw Unreadable{};
        }
        seconds = static_cast<std::int64_t>(value);
    } else if (member->is_number_integer()) {
        seconds = member->get<std::int64_t>();
    } else if (member->is_number_float()) {
        // Only a whole number of seconds written with a fraction ("3600.0") is an integer.
        const double value = member->get<double>();
        // The negated comparison also rejects NaN, for which every ordering test is false. 3600.5
        // is in range but differs from its truncated 3600.
        if (!(std::abs(value) <= static_cast<double>(longestLifetimeSeconds)) || value != std::trunc(value)) {
            throw Unreadable{};
        }
        seconds = static_cast<std::int64_t>(value);
    } else {
        throw Unreadable{};
    }
    // A lifetime the clock cannot hold is a broken answer, not a reason to overflow.
    if (seconds > longestLifetimeSeconds || seconds < -longestLifetimeSeconds) {
        throw Unreadable{};
    }
    return seconds;
}

std::optional<OAuthClient::TokenResponse> readTokenResponse(const std::string& body)
{
    const json object = json::parse(body, nullptr, false);
    if (object.is_discarded() || !object.is_object()) {
        return std::nullopt;
    }
    try {
        auto accessToken = optionalString(object, "access_token");
        if (!accessToken) {
            return std::nullopt;
        }
        return OAuthClient::TokenResponse{std::move(*accessToken), optionalString(object, "refresh_token"),
            optionalSeconds(object, "expires_in"), optionalString(object, "scope")};
    } catch (const Unreadable&) {
        return std::nullopt;
    }
}

OAuthClient::ErrorResponse readErrorResponse(const std::string& body)
{
    const json object = json::parse(body, nullptr, false);
    if (object.is_discarded() || !object.is_object()) {
        return {};
    }
    try {
        return OAuthClient::ErrorResponse{optionalString(object, "error"), optionalString(object, "error_description")};
    } catch (const Unreadable&) {
        return {};
    }
}

// Makes requested and granted scopes comparable: Mail.Send, with or without the resource in front,
// becomes "mail.send". Text that cannot be lowercased keeps its case.
std::string normalisedScope(std::string scope)
{
    // After an erase the search resumes at the same index, since the following text has moved
    // there.
    for (std::size_t at = scope.find(graphResourcePrefix); at != std::string::npos;
         at = scope.find(graphResourcePrefix, at)) {
        scope.erase(at, graphResourcePrefix.size());
    }
    return Unicode::lowercased(scope).value_or(scope);
}

// Splits at each space and drops empty pieces, so doubled, leading or trailing spaces add nothing.
// An absent scope gives an empty set.
std::set<std::string> grantedScopes(const std::optional<std::string>& scope)
{
    std::set<std::string> granted;
    if (!scope) {
        return granted;
    }
    std::string_view rest = *scope;
    while (!rest.empty()) {
        const std::size_t space = rest.find(' ');
        const std::string_view piece = rest.substr(0, space);
        if (!piece.empty()) {
            granted.insert(normalisedScope(std::string(piece)));
        }
        if (space == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(space + 1);
    }
    return granted;
}

// An answer without a lifetime counts as valid for 3600 seconds from `now`.
OAuthClient::TimePoint expiry(OAuthClient::TimePoint now, const std::optional<std::int64_t>& expiresIn)
{
    return now + std::chrono::seconds(expiresIn.value_or(defaultLifetimeSeconds));
}

}  // namespace

OAuthClient::OAuthClient(OAuthProvider provider, HTTPTransport http)
    : provider_(std::move(provider))
    , http_(std::move(http))
{
}

URLRequest OAuthClient::formRequest(const std::string& endpoint, const std::map<std::string, std::string>& form) const
{
    URLRequest request;
    request.method = "POST";
    request.url = endpoint;
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = FormEncoding::encode(form);
    request.timeout = std::chrono::seconds(60);
    request.maximumResponseBytes = maximumAnswerBytes;
    return request;
}

OAuthClient::TokenResponse OAuthClient::tokenRequest(
    const std::map<std::string, std::string>& form, std::stop_token stop) const
{
    const URLResponse response = http_.send(formRequest(provider_.tokenEndpoint, form), std::move(stop));
    if (response.status >= 200 && response.status <= 299) {
        auto answer = readTokenResponse(response.body);
        if (!answer) {
            throw OAuthError::server(response.status, "invalid_response");
        }
        return std::move(*answer);
    }
    const ErrorResponse failure = readErrorResponse(response.body);
    // Asked before the grant errors, because a consent number in the description outweighs the
    // error code: an invalid_grant with such a number is reported as missing consent, not as
    // revoked.
    if (MicrosoftErrors::needsAdminConsent(failure.error, failure.errorDescription)) {
        throw OAuthError::adminConsentRequired();
    }
    // An absent error compares unequal to both texts and so ends as a server error carrying just
    // the status.
    if (failure.error == "invalid_grant" || failure.error == "interaction_required") {
        throw OAuthError::revoked();
    }
    throw OAuthError::server(response.status, failure.error);
}

OAuthTokens OAuthClient::exchange(
    const std::string& code, const AuthorizationRequest& request, TimePoint now, std::stop_token stop) const
{
    TokenResponse answer
        = tokenRequest({{"client_id", provider_.clientId}, {"code", code}, {"code_verifier", request.pkce.verifier},
                           {"grant_type", "authorization_code"}, {"redirect_uri", request.provider.redirectURI}},
            std::move(stop));
    // The set must be refreshable later, so an empty refresh token counts as missing and the
    // exchange fails even though an access token arrived.
    if (!answer.refreshToken || answer.refreshToken->empty()) {
        throw OAuthError::missingRefreshToken();
    }
    // An answer that omits scope leaves this set empty, so any requested scope outside the four
    // skipped below then fails.
    const std::set<std::string> granted = grantedScopes(answer.scope);
    for (const std::string& scope : provider_.scopes) {
        if (scope == "offline_access" || scope == "openid" || scope == "email" || scope == "profile") {
            continue;
        }
        if (!granted.contains(normalisedScope(scope))) {
            throw OAuthError::insufficientScope();
        }
    }
    // The fallback is reached only when the provider's scopes are all among those skipped above.
    std::string scope = answer.scope ? std::move(*answer.scope) : provider_.joinedScopes();
    return OAuthTokens{std::move(answer.accessToken), std::move(*answer.refreshToken), expiry(now, answer.expiresIn),
        std::move(scope)};
}

OAuthTokens OAuthClient::refresh(const OAuthTokens& tokens, TimePoint now, std::stop_token stop) const
{
    TokenResponse answer = tokenRequest(
        {{"client_id", provider_.clientId}, {"grant_type", "refresh_token"}, {"refresh_token", tokens.refreshToken}},
        std::move(stop));
    // An empty refresh token would leave a stored set that can never refresh again.
    const bool newRefreshToken = answer.refreshToken && !answer.refreshToken->empty();
    // A new refresh token replaces the old one; otherwise the old one is carried over so the next
    // refresh still has one to send. Scopes are not checked again here.
    return OAuthTokens{std::move(answer.accessToken),
        newRefreshToken ? std::move(*answer.refreshToken) : tokens.refreshToken, expiry(now, answer.expiresIn),
        answer.scope ? std::move(*answer.scope) : tokens.scope};
}

void OAuthClient::revoke(const OAuthTokens& tokens, std::stop_token stop) const
{
    if (!provider_.revocationEndpoint) {
        return;
    }
    http_.send(formRequest(*provider_.revocationEndpoint, {{"token", tokens.refreshToken}}), std::move(stop));
}

}  // namespace corvane
