/*
 * Builds each OAuthError with just the payload its case carries, and composes the what() text
 * once, in the constructor. That constructor is private, so callers go through the named
 * factories; kind, status and code stay available beside the text for comparison and dispatch.
 */
#include "Auth/OAuthError.h"

namespace corvane {

namespace {

// There is no default label, so a compiler that warns about unhandled enumerators points here when
// a case is added. The final return covers a value outside the enumeration.
const char* caseName(OAuthError::Case kind)
{
    switch (kind) {
    case OAuthError::Case::authorizationFailed:
        return "authorizationFailed";
    case OAuthError::Case::server:
        return "server";
    case OAuthError::Case::network:
        return "network";
    case OAuthError::Case::cancelled:
        return "cancelled";
    case OAuthError::Case::stateMismatch:
        return "stateMismatch";
    case OAuthError::Case::revoked:
        return "revoked";
    case OAuthError::Case::missingRefreshToken:
        return "missingRefreshToken";
    case OAuthError::Case::insufficientScope:
        return "insufficientScope";
    case OAuthError::Case::adminConsentRequired:
        return "adminConsentRequired";
    }
    return "unknown";
}

// For logs: the case name and its payload values, as "OAuthError.server(status: 400, code: invalid_grant)".
std::string describe(OAuthError::Case kind, std::optional<int> status, const std::optional<std::string>& code)
{
    std::string text = std::string("OAuthError.") + caseName(kind);
    if (kind == OAuthError::Case::server) {
        // Both values are printed even when absent, as 0 and nil: status 500 without a code reads
        // "OAuthError.server(status: 500, code: nil)".
        text += "(status: " + std::to_string(status.value_or(0)) + ", code: " + code.value_or("nil") + ")";
    } else if (code) {
        text += "(" + *code + ")";
    }
    return text;
}

}  // namespace

// The base is initialised first, so describe reads `code` before the last initialiser moves it
// away.
OAuthError::OAuthError(Case kind, std::optional<int> status, std::optional<std::string> code)
    : std::runtime_error(describe(kind, status, code))
    , kind_(kind)
    , status_(status)
    , code_(std::move(code))
{
}

OAuthError OAuthError::authorizationFailed(std::string code)
{
    return {Case::authorizationFailed, std::nullopt, std::move(code)};
}

OAuthError OAuthError::server(int status, std::optional<std::string> code)
{
    // The code may be absent, for an error answer without a readable one.
    return {Case::server, status, std::move(code)};
}

OAuthError OAuthError::network(std::string code)
{
    return {Case::network, std::nullopt, std::move(code)};
}

OAuthError OAuthError::cancelled()
{
    return {Case::cancelled, std::nullopt, std::nullopt};
}

OAuthError OAuthError::stateMismatch()
{
    return {Case::stateMismatch, std::nullopt, std::nullopt};
}

OAuthError OAuthError::revoked()
{
    return {Case::revoked, std::nullopt, std::nullopt};
}

OAuthError OAuthError::missingRefreshToken()
{
    return {Case::missingRefreshToken, std::nullopt, std::nullopt};
}

OAuthError OAuthError::insufficientScope()
{
    return {Case::insufficientScope, std::nullopt, std::nullopt};
}

OAuthError OAuthError::adminConsentRequired()
{
    return {Case::adminConsentRequired, std::nullopt, std::nullopt};
}

}  // namespace corvane
