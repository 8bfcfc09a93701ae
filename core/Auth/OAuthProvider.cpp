/*
 * Supplies the two provider presets and the small helpers that derive the scope text and a changed
 * redirect. The presets fill the aggregate by position, so their values must follow the member
 * order in the header.
 */
#include "Auth/OAuthProvider.h"

#include "Auth/MicrosoftErrors.h"

namespace corvane {

std::vector<std::string> GoogleScopes::all()
{
    return {gmailModify};
}

std::vector<std::string> MicrosoftScopes::all()
{
    return {"offline_access", "User.Read", "Mail.ReadWrite", "Mail.Send", "MailboxSettings.Read"};
}

OAuthProvider OAuthProvider::google(std::string clientId)
{
    // Offline access asks Google for a refresh token, and forcing the consent prompt makes it
    // issue one on repeat sign-ins too; OAuthClient::exchange fails without one.
    return OAuthProvider{std::move(clientId), "https://accounts.google.com/o/oauth2/v2/auth",
        "https://oauth2.googleapis.com/token", "https://oauth2.googleapis.com/revoke", loopbackRedirectURI,
        GoogleScopes::all(), {{"access_type", "offline"}, {"prompt", "consent"}}};
}

OAuthProvider OAuthProvider::microsoft(std::string clientId)
{
    const std::string host = MicrosoftErrors::identityHost;
    // There is no revocation endpoint, so OAuthClient::revoke returns without sending.
    return OAuthProvider{std::move(clientId), "https://" + host + "/common/oauth2/v2.0/authorize",
        "https://" + host + "/common/oauth2/v2.0/token", std::nullopt, loopbackRedirectURI, MicrosoftScopes::all(),
        {{"prompt", "select_account"}}};
}

std::string OAuthProvider::joinedScopes() const
{
    std::string text;
    for (const std::string& scope : scopes) {
        if (!text.empty()) {
            text += ' ';
        }
        text += scope;
    }
    return text;
}

OAuthProvider OAuthProvider::redirectingTo(std::string uri) const
{
    OAuthProvider copy = *this;
    copy.redirectURI = std::move(uri);
    return copy;
}

}  // namespace corvane
