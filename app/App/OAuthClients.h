#pragma once

#include <string_view>

// The identifiers under which this application is registered with Google and with Microsoft. They
// are public registration identifiers of an installed application, not secrets, and are fixed at
// build time (CMake cache variables CORVANE_GOOGLE_CLIENT_ID and CORVANE_MICROSOFT_CLIENT_ID, empty
// by default). Nothing OAuth-related runs for a provider whose identifier is not configured.
namespace corvane::OAuthClients {

// Every OAuth client identifier Google issues ends with this.
inline constexpr std::string_view googleClientIdSuffix = ".apps.googleusercontent.com";

std::string_view googleClientId();
std::string_view microsoftClientId();

bool isGoogleConfigured();
bool isMicrosoftConfigured();

// A plain, case-sensitive suffix test; empty is not an identifier.
bool isGoogleClientId(std::string_view identifier);
// A UUID in its standard textual form: 32 hexadecimal digits of either case in groups of
// 8-4-4-4-12 separated by hyphens.
bool isMicrosoftClientId(std::string_view identifier);

}  // namespace corvane::OAuthClients
