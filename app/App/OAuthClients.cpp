/*
 * Supplies the client identifiers set at build time and decides whether each counts as configured,
 * which depends on its form alone; no provider is contacted. An empty identifier fails both tests.
 */
#include "App/OAuthClients.h"

#include "App/BuildSettings.h"
#include "Platform/Ascii.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace corvane::OAuthClients {

std::string_view googleClientId()
{
    return BuildSettings::googleClientId;
}

std::string_view microsoftClientId()
{
    return BuildSettings::microsoftClientId;
}

bool isGoogleConfigured()
{
    return isGoogleClientId(googleClientId());
}

bool isMicrosoftConfigured()
{
    return isMicrosoftClientId(microsoftClientId());
}

bool isGoogleClientId(std::string_view identifier)
{
    return !identifier.empty() && identifier.ends_with(googleClientIdSuffix);
}

bool isMicrosoftClientId(std::string_view identifier)
{
    // Offsets of the hyphens in 8-4-4-4-12: 8, then 8+1+4 = 13, 18 and 23. The 32 digits and 4
    // hyphens make up the length of 36 tested below.
    constexpr std::array<std::size_t, 4> hyphens{8, 13, 18, 23};
    if (identifier.size() != 36) {
        return false;
    }
    for (std::size_t index = 0; index < identifier.size(); ++index) {
        const char character = identifier[index];
        const bool hyphenPlace = std::find(hyphens.begin(), hyphens.end(), index) != hyphens.end();
        const char lower = Ascii::toLower(character);
        const bool hex = (character >= '0' && character <= '9') || (lower >= 'a' && lower <= 'f');
        if (hyphenPlace ? character != '-' : !hex) {
            return false;
        }
    }
    return true;
}

}  // namespace corvane::OAuthClients
