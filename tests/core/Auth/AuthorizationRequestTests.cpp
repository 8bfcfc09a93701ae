/*
 * Checks both ends of a browser sign-in: the URL that AuthorizationRequest builds, and the
 * redirect from which it takes the code or an error. The state made for the URL is what the
 * redirect must bring back, so a redirect has to be checked by the request that started it. The
 * Microsoft helpers are tested apart, for telling administrator consent from other errors and for
 * building the consent link.
 */
#include "Auth/AuthorizationRequest.h"
#include "Auth/MicrosoftErrors.h"
#include "Auth/OAuthError.h"
#include "Auth/URLQuery.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

// Keeps the parameters in URL order, so that one comparison covers both their presence and their
// order without the values that change with each request.
std::vector<std::string> names(const std::string& url)
{
    std::vector<std::string> result;
    for (const auto& [name, value] : URLQuery::items(url)) {
        result.push_back(name);
    }
    return result;
}

TEST(AuthorizationRequest, buildsTheQueryInItsOrder)
{
    const AuthorizationRequest google(OAuthProvider::google("123-abc.apps.googleusercontent.com")
                                          .redirectingTo("http://127.0.0.1:4711/oauth2redirect"),
        "Anna+tag@example.com");
    EXPECT_EQ(names(google.url),
        (std::vector<std::string>{"client_id", "redirect_uri", "response_type", "scope", "code_challenge",
            "code_challenge_method", "state", "login_hint", "access_type", "prompt"}));
    // rfind with position 0 can match only at the start, so a result of 0 means "starts with". The
    // prefix stops before the challenge, whose value is checked separately below.
    EXPECT_EQ(
        google.url.rfind("https://accounts.google.com/o/oauth2/v2/auth?client_id=123-abc.apps.googleusercontent.com"
                         "&redirect_uri=http://127.0.0.1:4711/oauth2redirect&response_type=code"
                         "&scope=https://www.googleapis.com/auth/gmail.modify&code_challenge=",
            0),
        0u)
        << google.url;
    // "+" would read as a space to the provider.
    EXPECT_NE(
        google.url.find("&login_hint=Anna%2Btag@example.com&access_type=offline&prompt=consent"), std::string::npos);
    const auto items = URLQuery::items(google.url);
    EXPECT_EQ(URLQuery::value(items, "state"), google.state);
    EXPECT_EQ(URLQuery::value(items, "code_challenge"), google.pkce.challenge);
    EXPECT_EQ(URLQuery::value(items, "code_challenge_method"), "S256");
    EXPECT_EQ(google.state.size(), 32u);
    // PKCE permits verifiers of 43 to 128 characters.
    EXPECT_EQ(google.pkce.verifier.size(), 86u);

    // An empty address is treated like none: login_hint is left out instead of being sent empty.
    const AuthorizationRequest microsoft(OAuthProvider::microsoft("client"), std::string());
    EXPECT_EQ(names(microsoft.url),
        (std::vector<std::string>{"client_id", "redirect_uri", "response_type", "scope", "code_challenge",
            "code_challenge_method", "state", "prompt"}));
    EXPECT_NE(
        microsoft.url.find("&scope=offline_access%20User.Read%20Mail.ReadWrite%20Mail.Send%20MailboxSettings.Read&"),
        std::string::npos);
    // Two requests for the same provider must not share a state, or a redirect meant for one would
    // pass the check of the other.
    EXPECT_NE(microsoft.state, AuthorizationRequest(OAuthProvider::microsoft("client"), std::nullopt).state);
}

TEST(AuthorizationRequest, checksTheRedirect)
{
    const AuthorizationRequest request(OAuthProvider::microsoft("client"), std::nullopt);
    const std::string base = "http://127.0.0.1:4711/oauth2redirect";
    const std::string state = "&state=" + request.state;

    // The code comes back decoded: "%2F" in the redirect becomes "/".
    EXPECT_EQ(request.authorizationCode(base + "?code=M.C1%2F2-x" + state), "M.C1/2-x");

    struct Case {
        std::string query;
        OAuthError expected;
    };
    // An error parameter wins over both state and code: the first two cases carry no state, and
    // the third has a valid state and a code. Without an error, a wrong or absent state is
    // reported first, and only a matching state leads on to missing_code. An empty code counts as
    // missing, and a broken escape such as "%zz" spoils the whole query even though its state is
    // right.
    const std::vector<Case> cases{
        {"?error=access_denied", OAuthError::cancelled()},
        {"?error=access_denied&error_description=AADSTS65001%3A%20consent", OAuthError::adminConsentRequired()},
        {"?error=server_error" + state + "&code=abc", OAuthError::authorizationFailed("server_error")},
        {"?code=" + state, OAuthError::authorizationFailed("missing_code")},
        {"?state=" + request.state, OAuthError::authorizationFailed("missing_code")},
        {"?code=abc&state=other", OAuthError::stateMismatch()},
        {"?code=abc&state=" + request.state + "x", OAuthError::stateMismatch()},
        {"?code=abc", OAuthError::stateMismatch()},
        {"", OAuthError::stateMismatch()},
        {"?code=abc%zz" + state, OAuthError::stateMismatch()},
    };
    for (const Case& testCase : cases) {
        try {
            request.authorizationCode(base + testCase.query);
            ADD_FAILURE() << "accepted " << testCase.query;
        } catch (const OAuthError& error) {
            EXPECT_EQ(error, testCase.expected) << testCase.query << ": " << error.what();
        }
    }
}

TEST(MicrosoftErrors, recognisesAdministratorConsent)
{
    struct Case {
        std::optional<std::string> code;
        std::optional<std::string> description;
        bool expected;
    };
    // Either field is enough by itself. The AADSTS number is found anywhere in the description,
    // whatever the language around it, but both the number and the code must match in case.
    const std::vector<Case> cases{
        {"admin_consent_required", std::nullopt, true},
        {"invalid_grant", std::nullopt, false},
        {"invalid_request", "AADSTS650052: the app needs access", true},
        {std::nullopt, "Fehler AADSTS90094 beim Zugriff", true},
        {"access_denied", "AADSTS65001", true},
        {"invalid_request", "aadsts650052", false},
        {"Admin_Consent_Required", std::nullopt, false},
        {std::nullopt, std::nullopt, false},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(MicrosoftErrors::needsAdminConsent(testCase.code, testCase.description), testCase.expected)
            << testCase.code.value_or("-") << " / " << testCase.description.value_or("-");
    }
}

TEST(MicrosoftErrors, buildsTheConsentLink)
{
    EXPECT_EQ(MicrosoftErrors::adminConsentURL("00000000-1111", "organizations"),
        "https://login.microsoftonline.com/organizations/adminconsent?client_id=00000000-1111"
        "&redirect_uri=http://127.0.0.1/oauth2redirect");
    // The first argument goes into the query and the second into the path. Its slashes and
    // question mark are escaped, so "a/../b?x" stays a single path segment and cannot start a
    // query of its own.
    EXPECT_EQ(MicrosoftErrors::adminConsentURL("c", "a/../b?x"),
        "https://login.microsoftonline.com/a%2F..%2Fb%3Fx/adminconsent?client_id=c"
        "&redirect_uri=http://127.0.0.1/oauth2redirect");
}

}  // namespace
}  // namespace corvane
