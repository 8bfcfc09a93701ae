/*
 * Recognises failures that an administrator has to resolve and builds the consent link for them.
 */
#include "Auth/MicrosoftErrors.h"

#include "Auth/OAuthProvider.h"
#include "Auth/URLQuery.h"

#include <array>
#include <string_view>

namespace corvane::MicrosoftErrors {

bool needsAdminConsent(const std::optional<std::string>& code, const std::optional<std::string>& description)
{
    if (code && *code == "admin_consent_required") {
        return true;
    }
    if (!description) {
        return false;
    }
    static constexpr std::array<std::string_view, 5> consentErrors{
        "AADSTS90094", "AADSTS65001", "AADSTS90008", "AADSTS650052", "AADSTS900941"};
    for (const std::string_view number : consentErrors) {
        // The number may stand anywhere in the text, so this decides even when the error code is
        // another one, such as invalid_grant.
        if (description->find(number) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string adminConsentURL(const std::string& clientId, const std::string& tenant)
{
    // Escaping the tenant keeps a slash or question mark in it from changing the path.
    return "https://" + std::string(identityHost) + "/" + URLQuery::escapedPathSegment(tenant) + "/adminconsent?"
        + URLQuery::build({{"client_id", clientId}, {"redirect_uri", OAuthProvider::loopbackRedirectURI}});
}

}  // namespace corvane::MicrosoftErrors
