#pragma once

#include <optional>
#include <string>

// Microsoft's answers that mean an organisation's administrator must consent first.
namespace corvane::MicrosoftErrors {

// The Microsoft identity platform, host of the sign-in, token and consent endpoints.
inline constexpr const char* identityHost = "login.microsoftonline.com";

// `code` and `description`: the OAuth "error" and "error_description" of a redirect or a token
// answer. True for the code "admin_consent_required", else when the description holds one of the
// identity platform's consent error numbers (case-sensitive).
bool needsAdminConsent(const std::optional<std::string>& code, const std::optional<std::string>& description);

// The link an administrator opens to consent for the whole tenant, with the client id and the
// loopback redirect URI as its only query items. A tenant is written as one escaped path segment.
std::string adminConsentURL(const std::string& clientId, const std::string& tenant);

}  // namespace corvane::MicrosoftErrors
